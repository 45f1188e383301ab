// The game review's records and functions (pgn.js, judge.js, runner.js, export.js, kept.js, view.js).

/** One move of a game tree. */
export interface PgnNode {
  san: string;
  uci: string;
  fen_before: string;
  fen_after: string;
  nags: number[];
  /** Comments after the move. */
  comments: string[];
  /** Comments before it (only at the start of a line). */
  before: string[];
  /** Other moves in its place, each line starting from fen_before. */
  variations: PgnNode[][];
}

export interface PgnError {
  /** 1-based, as are line and column. */
  game: number;
  line: number;
  column: number;
  /** The text where reading stopped. */
  text: string;
  message: string;
}

export interface PgnGame {
  tags: Record<string, string>;
  start_fen: string;
  /** Comments before the first move. */
  comments: string[];
  moves: PgnNode[];
  result: "1-0" | "0-1" | "1/2-1/2" | "*";
  /** Where reading this game stopped; the moves before it are kept. */
  error?: PgnError;
}

export const START_FEN: string;
export function read_pgn(text: string): { games: PgnGame[]; errors: PgnError[] };
export function write_pgn(game: PgnGame): string;
export function error_text(error: PgnError): string;
export function main_line_fens(game: PgnGame): string[];

/** The engine's verdict on a position, for the side to move. */
export interface Verdict {
  /** Win, draw and loss per mille. */
  wdl: [number, number, number];
  score: { cp: number } | { mate: number };
  /** The engine's first choice (uci), null where the game is over. */
  best: string | null;
  pv: string[];
  /** How many legal moves the position has. */
  legal: number;
  depth?: number;
  nodes?: number;
}

export type Mark = "inaccuracy" | "mistake" | "blunder";

export interface MoveJudgement {
  /** The mover's expected score before and after the move, 0..100. */
  before: number;
  after: number;
  fall: number;
  accuracy: number;
  mark: Mark | null;
  /** Why the move goes unmarked whatever its fall. */
  why: "forced" | "best" | "mate" | null;
}

export interface SideJudgement {
  /** Null until every position is reviewed. */
  accuracy: number | null;
  inaccuracy: number;
  mistake: number;
  blunder: number;
}

export const MARKS: Record<Mark, { nag: number; symbol: string; points: number }>;
export function move_accuracy(fall: number): number;
export function judge_move(before: Verdict, after: Verdict, uci: string): MoveJudgement;
export function move_weights(white_percent: number[]): number[];
export function side_accuracy(accuracies: number[], weights: number[]): number | null;
export function judge_game(
  positions: (Verdict | null)[],
  moves: string[],
  white_first: boolean,
): { moves: (MoveJudgement | null)[]; white: SideJudgement; black: SideJudgement };

/** Anything with the package's search(). */
export interface SearchEngine {
  search(options: { fen: string; moves: string[]; nodes: number; signal?: AbortSignal }): Promise<{
    bestmove: string;
    lines: { wdl?: [number, number, number]; score: { cp: number } | { mate: number }; pv: string[]; depth: number; nodes: number }[];
  }>;
}

export const REVIEW_NODES: number;
export function review_positions(start_fen: string, ucis: string[]): { fen: string; moves: string[]; legal: number; final: Verdict | null }[];
export function review_game(
  engine: SearchEngine,
  start_fen: string,
  ucis: string[],
  options?: { nodes?: number; signal?: AbortSignal },
): AsyncGenerator<{ index: number; verdict: Verdict }>;

export function eval_text(verdict: Pick<Verdict, "score">, fen: string): string | null;
export function line_nodes(fen: string, ucis: string[]): PgnNode[];
export function reviewed_game(game: PgnGame, verdicts: (Verdict | null)[], judgement: ReturnType<typeof judge_game>, nodes: number): PgnGame;
export function reviewed_pgn(game: PgnGame, verdicts: (Verdict | null)[], judgement: ReturnType<typeof judge_game>, nodes: number): string;

export interface KeptReview {
  id: string;
  name: string;
  pgn: string;
  verdicts: (Verdict | null)[];
  nodes: number;
  when: string;
}
export function kept_reviews(storage: Pick<Storage, "getItem"> | null): KeptReview[];
export function keep_review(storage: Pick<Storage, "getItem" | "setItem"> | null, review: Omit<KeptReview, "when">): KeptReview[];
export function forget_review(storage: Pick<Storage, "getItem" | "setItem">, id: string): KeptReview[];

export interface ReviewView {
  /** Opens a PGN (the game just played, a kept game): its first game, the others to pick. */
  open_pgn(text: string): { games: number; errors: PgnError[] };
  start(): Promise<void>;
  cancel(): void;
  export_text(): string;
  state: { nodes: number; ply: number; verdicts: (Verdict | null)[] } & Record<string, unknown>;
}
export function mount_review(
  root: HTMLElement,
  options: {
    create_engine: () => Promise<SearchEngine>;
    assets_url: string;
    keep?: ((pgn: string, name: string) => void) | null;
    nodes?: number;
    storage?: Storage | null;
  },
): ReviewView;
