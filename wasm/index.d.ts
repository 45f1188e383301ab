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
  /**
   * Searches a position and resolves with the engine's answer. One search runs at a time:
   * a search() while one runs waits until it has ended (in call order). Without depth,
   * nodes, movetime, wtime or btime the search runs until stop() or the signal ends it.
   * Rejects with TypeError or RangeError for a bad option, with an Error for a move that
   * cannot be played, for a position line longer than the engine reads (65,535 bytes; the
   * engine is not sent it) and when the engine ends; with the signal's reason when the
   * signal is aborted before the search's turn has come.
   */
  search(options?: SearchOptions): Promise<SearchResult>;
  /** Ends the running search, whose promise resolves with the best move so far. */
  stop(): void;
}

export interface SearchOptions {
  /** The position, in FEN; the start position when absent. */
  fen?: string;
  /** Moves played from it, in UCI notation ("e2e4", "e7e8q"). */
  moves?: string[];
  depth?: number;
  nodes?: number;
  /** Milliseconds for this move. */
  movetime?: number;
  /** The clocks and increments, in milliseconds. */
  wtime?: number;
  btime?: number;
  winc?: number;
  binc?: number;
  movestogo?: number;
  /** How many best lines to find (default 1). */
  multipv?: number;
  /** Play at this level (UCI_Elo, 1000 to 1850); full strength when absent. */
  elo?: number;
  /** Aborting it ends the search as stop() does. */
  signal?: AbortSignal;
  /** Called with each line as the engine reports it. */
  onInfo?: (line: Line) => void;
}

/** One line of the search, from the engine's "info" line. */
export interface Line {
  /** Its rank among the lines, 1 the best. */
  multipv: number;
  depth: number;
  seldepth: number;
  /** From the side to move's view: centipawns, or moves to mate (negative: being mated). */
  score: { cp: number } | { mate: number };
  /** Present when the score is only a bound. */
  bound?: "lower" | "upper";
  /** Win, draw and loss in thousandths, when the engine gives them. */
  wdl?: [number, number, number];
  nodes: number;
  nps: number;
  /** Milliseconds since the search began. */
  time: number;
  /** The moves, in UCI notation. */
  pv: string[];
}

export interface SearchResult {
  /** The move to play; "0000" when there is none (mate, stalemate). */
  bestmove: string;
  /** The reply the engine expects, when it knows one. */
  ponder: string | null;
  /** The latest line of each rank, best first. */
  lines: Line[];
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
