// The review's searches: every position of a game, one after another, each by the engine at
// full strength within the same number of nodes, so that a review says the same on a phone
// as on a desktop. Results come out as they are found; an AbortSignal ends it between or
// during searches.
import { Chess } from "chess.js";

// Nodes per position, the same on every machine so that a review says the same everywhere:
// about depth 10 in the middle game, and a 40-move game (81 positions) in about 9 s in
// Chromium with the processor slowed four times (tests/web/review_timing.mjs), so that even
// a machine three times slower stays well under a minute.
export const REVIEW_NODES = 1000000;

// The verdict on a position where the game is over: no search, the rules decide.
function final_verdict(chess) {
  if (chess.isCheckmate()) return { wdl: [0, 0, 1000], score: { mate: 0 }, best: null, pv: [], legal: 0 };
  return { wdl: [0, 1000, 0], score: { cp: 0 }, best: null, pv: [], legal: 0 };
}

// The positions of a game to search: { fen, moves } with the moves from the start, so that
// the engine knows the game's repetitions, and the number of legal moves.
export function review_positions(start_fen, ucis) {
  const chess = new Chess(start_fen);
  const positions = [];
  for (let i = 0; ; ++i) {
    const legal = chess.moves().length;
    positions.push({ fen: start_fen, moves: ucis.slice(0, i), legal, final: legal ? null : final_verdict(chess) });
    if (i === ucis.length) break;
    const u = ucis[i];
    chess.move({ from: u.slice(0, 2), to: u.slice(2, 4), promotion: u[4] });
  }
  return positions;
}

// Reviews the game's positions in order, yielding { index, verdict } for each, with verdict
// { wdl, score, best, pv, legal, depth, nodes } from the side to move's point of view.
// Stops, without a verdict for the position being searched, once signal is aborted.
// `engine` is anything with search({ fen, moves, nodes, signal }).
export async function* review_game(engine, start_fen, ucis, { nodes = REVIEW_NODES, signal } = {}) {
  const positions = review_positions(start_fen, ucis);
  for (let index = 0; index < positions.length; ++index) {
    if (signal?.aborted) return;
    const p = positions[index];
    if (p.final) {
      yield { index, verdict: p.final };
      continue;
    }
    let result;
    try {
      result = await engine.search({ fen: p.fen, moves: p.moves, nodes, signal });
    } catch (error) {
      if (signal?.aborted || error?.name === "AbortError") return;
      throw error;
    }
    if (signal?.aborted) return;
    const line = result.lines?.[0];
    if (!line?.wdl) throw new Error("the engine gave no win/draw/loss estimate (UCI_ShowWDL)");
    yield {
      index,
      verdict: {
        wdl: line.wdl,
        score: line.score,
        best: result.bestmove,
        pv: line.pv,
        legal: p.legal,
        depth: line.depth,
        nodes: line.nodes,
      },
    };
  }
}
