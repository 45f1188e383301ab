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
}

export interface CreateEngineOptions {
  /** Where worker.js is, when a bundler moved it; by default beside this module. */
  workerUrl?: string | URL;
}

/** Starts the engine in a worker; resolves once the worker is created. */
export function createEngine(options?: CreateEngineOptions): Promise<MorvaneEngine>;
