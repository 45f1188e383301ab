// Judging a reviewed game: how much each move lowered its mover's expected score, the mark
// that fall earns, each move's accuracy and each side's.
//
// The expected score comes from the engine's own win/draw/loss estimate (per mille, for the
// side to move): W + D/2, on a 0 to 100 scale. The thresholds (5, 10 and 15 points) and the
// accuracy formulas are the large open chess site's public ones; that site feeds them from a
// curve of centipawns, we feed them from the engine's estimate.
//
// Input, for a game of n moves:
//   positions[0..n]: { wdl: [w, d, l], score: { cp } | { mate }, best: uci, legal: count }
//     the engine's verdict on each position, the side to move's view (position 0 is the
//     start, position i + 1 the one after move i); a position not yet reviewed is null
//   moves[0..n-1]: the uci of each move played
//   white_first: whether White makes move 0
export const MARKS = {
  inaccuracy: { nag: 6, symbol: "?!", points: 5 },
  mistake: { nag: 2, symbol: "?", points: 10 },
  blunder: { nag: 4, symbol: "??", points: 15 },
};

// Twice the expected score in per mille (0..2000): whole numbers, so that a fall of exactly
// 5 points is 5 and not 4.9999.
function twice_expected(wdl) {
  return 2 * wdl[0] + wdl[1];
}

// A move's accuracy from its fall in points of expected score.
export function move_accuracy(fall) {
  if (!(fall > 0)) return 100;
  const a = 103.1668 * Math.exp(-0.04354 * fall) - 3.1669 + 1;
  return Math.min(100, Math.max(0, a));
}

function mark_of(fall) {
  if (fall >= MARKS.blunder.points) return "blunder";
  if (fall >= MARKS.mistake.points) return "mistake";
  if (fall >= MARKS.inaccuracy.points) return "inaccuracy";
  return null;
}

// Whether the side to move is being mated (a mate score of 0 or less: 0 once mated).
function being_mated(position) {
  return position.score?.mate !== undefined && position.score.mate <= 0;
}

// Judges one move from the verdicts on the position before and after it. Returns
// { before, after, fall, accuracy, mark, why } with before and after the mover's expected
// score (0..100) and why the move goes unmarked whatever its fall: "forced" (the only legal
// move), "best" (the engine's own first choice) or "mate" (it keeps a won mate). Such moves
// lose nothing but the estimate's noise, so they count as no fall in the accuracy too.
export function judge_move(before, after, uci) {
  const b2 = twice_expected(before.wdl);
  const a2 = 2000 - twice_expected(after.wdl);
  const fall = (b2 - a2) / 20;
  let why = null;
  if (before.legal === 1) why = "forced";
  else if (before.best === uci) why = "best";
  else if (before.score?.mate > 0 && being_mated(after)) why = "mate";
  const counted = why ? 0 : fall;
  return {
    before: b2 / 20,
    after: a2 / 20,
    fall,
    accuracy: move_accuracy(counted),
    mark: why ? null : mark_of(counted),
    why,
  };
}

function standard_deviation(values) {
  const mean = values.reduce((s, v) => s + v, 0) / values.length;
  return Math.sqrt(values.reduce((s, v) => s + (v - mean) ** 2, 0) / values.length);
}

// Each move's weight in its side's accuracy: how much White's win percentage moved about
// around it. The window holds clamp(floor(moves / 10), 2, 8) positions (never more than the
// game has), and for move i (0-based) it is the window that ends with the position the move
// led to, i + 1: positions i - size + 2 .. i + 1. The first size - 2 moves have no such
// window and use the first one (positions 0 .. size - 1). The weight is the window's
// standard deviation (of the whole window, not a sample's), kept within 0.5 to 12.
export function move_weights(white_percent) {
  const moves = white_percent.length - 1;
  const size = Math.min(white_percent.length, Math.min(8, Math.max(2, Math.floor(moves / 10))));
  const weights = [];
  for (let i = 0; i < moves; ++i) {
    const start = i < size - 2 ? 0 : i - size + 2;
    const sd = standard_deviation(white_percent.slice(start, start + size));
    weights.push(Math.min(12, Math.max(0.5, sd)));
  }
  return weights;
}

// A side's accuracy: the mean of the weighted mean and the harmonic mean of its moves'
// accuracies (a move of accuracy 0 makes the harmonic mean 0). Null with no moves.
export function side_accuracy(accuracies, weights) {
  if (!accuracies.length) return null;
  let sum = 0;
  let weight = 0;
  let reciprocal = 0;
  let zero = false;
  accuracies.forEach((a, k) => {
    sum += a * weights[k];
    weight += weights[k];
    if (a <= 0) zero = true;
    else reciprocal += 1 / a;
  });
  const harmonic = zero ? 0 : accuracies.length / reciprocal;
  return (sum / weight + harmonic) / 2;
}

// Judges the moves whose two positions are reviewed and, once every position is, both
// sides' accuracy. Returns { moves: (judgement | null)[], white, black } with each side
// { accuracy (null until the whole game is reviewed), inaccuracy, mistake, blunder }.
export function judge_game(positions, moves, white_first) {
  const judged = moves.map((uci, i) =>
    positions[i] && positions[i + 1] ? judge_move(positions[i], positions[i + 1], uci) : null,
  );
  const sides = {};
  for (const side of ["white", "black"]) sides[side] = { accuracy: null, inaccuracy: 0, mistake: 0, blunder: 0 };
  const white_moves = (i) => (i % 2 === 0) === white_first;
  judged.forEach((j, i) => {
    if (j?.mark) ++sides[white_moves(i) ? "white" : "black"][j.mark];
  });
  if (moves.length && judged.every(Boolean)) {
    // White's win percentage in each position, for the weights.
    const white_percent = positions.map((p, i) => {
      const e = twice_expected(p.wdl) / 20;
      return (i % 2 === 0) === white_first ? e : 100 - e;
    });
    const weights = move_weights(white_percent);
    for (const side of ["white", "black"]) {
      const mine = judged.map((_, i) => i).filter((i) => white_moves(i) === (side === "white"));
      sides[side].accuracy = side_accuracy(
        mine.map((i) => judged[i].accuracy),
        mine.map((i) => weights[i]),
      );
    }
  }
  return { moves: judged, white: sides.white, black: sides.black };
}
