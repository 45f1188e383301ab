/** Morvane, a UCI chess engine, running in a worker (Node worker thread or browser Web Worker). */
export interface MorvaneEngine {
  /** Sends one UCI command line (without its line feed), such as "go depth 10". */
  postMessage(line: string): void;
  /** `fn` receives every line the engine writes, without its line feed. */
  addMessageListener(fn: (line: string) => void): void;
  removeMessageListener(fn: (line: string) => void): void;
  /** Ends the worker at once. */
  terminate(): void;
  /**
   * Settles when the engine has ended: its exit status (1 after "quit", as natively; 0
   * when its input ended), or null after terminate().
   */
  readonly exited: Promise<number | null>;
  /**
   * The path the worker took: "node" (a Node worker thread, morvane-node.wasm), "jspi" (a
   * browser with WebAssembly.Suspending and WebAssembly.promising, morvane-node.wasm) or
   * "asyncify" (any other browser, morvane.wasm).
   */
  readonly runtime: "node" | "jspi" | "asyncify";
}

export interface CreateEngineOptions {
  /**
   * Where the worker file is, when it is not beside this module: in a browser worker.js, in
   * Node node-worker.js (a path, a URL, or a URL's text such as "file:///...").
   */
  workerUrl?: string | URL;
}

/**
 * Starts the engine in a worker. Resolves once the engine's module is compiled and the
 * engine has started; rejects with an Error whose message, after "morvane: ", says what
 * failed (the worker did not start, the module answered 404, is missing, or is not
 * WebAssembly).
 */
export function createEngine(options?: CreateEngineOptions): Promise<MorvaneEngine>;
