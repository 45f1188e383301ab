// Judging moves and sides, against figures worked out by hand (a calculator, not this code).
import { test } from "node:test";
import assert from "node:assert/strict";
import { judge_move, move_weights, side_accuracy, judge_game } from "../../../web/src/review/judge.js";

const near = (actual, expected, what) => assert.ok(Math.abs(actual - expected) < 1e-3, `${what}: ${actual}, not ${expected}`);
const verdict = (wdl, extra = {}) => ({ wdl, score: { cp: 0 }, best: "a2a3", legal: 20, ...extra });

test("each move's fall, mark and accuracy", () => {
  const cases = [
    // [name, before (mover's view), after (opponent's view), uci, fall, mark, why, accuracy]
    ["nothing lost", verdict([500, 0, 500]), verdict([500, 0, 500]), "h2h3", 0, null, null, 100],
    ["a gain", verdict([500, 0, 500]), verdict([400, 0, 600]), "h2h3", -10, null, null, 100],
    ["just short of 5", verdict([499, 1, 500]), verdict([550, 0, 450]), "h2h3", 4.95, null, null, 80.9979],
    ["5: inaccuracy", verdict([500, 0, 500]), verdict([550, 0, 450]), "h2h3", 5, "inaccuracy", null, 80.8170],
    ["just short of 10", verdict([499, 1, 500]), verdict([600, 0, 400]), "h2h3", 9.95, "inaccuracy", null, 64.7281],
    ["10: mistake", verdict([500, 0, 500]), verdict([600, 0, 400]), "h2h3", 10, "mistake", null, 64.5826],
    ["15: blunder, draws counted half", verdict([600, 200, 200]), verdict([300, 300, 400]), "h2h3", 15, "blunder", null, 51.5242],
    ["a mate in one missed", verdict([1000, 0, 0], { score: { mate: 1 } }), verdict([400, 300, 300]), "h2h3", 55, "blunder", null, 7.2419],
    ["so lost that nothing is left", verdict([1000, 0, 0]), verdict([1000, 0, 0]), "h2h3", 100, "blunder", null, 0],
    ["the only legal move", verdict([900, 0, 100], { legal: 1 }), verdict([500, 0, 500]), "h2h3", 40, null, "forced", 100],
    ["the engine's own choice", verdict([900, 0, 100]), verdict([500, 0, 500]), "a2a3", 40, null, "best", 100],
    ["a won mate kept, if longer", verdict([1000, 0, 0], { score: { mate: 2 } }), verdict([300, 0, 700], { score: { mate: -5 } }), "h2h3", 30, null, "mate", 100],
    ["mate given", verdict([1000, 0, 0], { score: { mate: 1 } }), verdict([0, 0, 1000], { score: { mate: 0 } }), "h2h3", 0, null, "mate", 100],
  ];
  for (const [name, before, after, uci, fall, mark, why, accuracy] of cases) {
    const j = judge_move(before, after, uci);
    near(j.fall, fall, `${name}: fall`);
    assert.equal(j.mark, mark, name);
    assert.equal(j.why, why, name);
    near(j.accuracy, accuracy, `${name}: accuracy`);
  }
});

test("each move's weight comes from the window of positions that ends with the move", () => {
  // Four moves: windows of 2 positions, the move's own two; a standard deviation of half
  // the step, kept within 0.5 and 12.
  const four = move_weights([50, 60, 20, 21, 51]);
  [5, 12, 0.5, 12].forEach((w, i) => near(four[i], w, `move ${i} of 4`));

  // 30 moves: windows of 3, for move i the positions i - 1 .. i + 1, and the first move
  // shares the second's window. Only the moves whose window holds position 3 move about.
  const thirty = Array(31).fill(50);
  thirty[3] = 65;
  const w30 = move_weights(thirty);
  [0.5, 0.5, 7.0711, 7.0711, 7.0711, 0.5].forEach((w, i) => near(w30[i], w, `move ${i} of 30`));
  assert.ok(w30.slice(5).every((w) => w === 0.5));

  // 85 moves: windows of 8 at most, for move i the positions i - 6 .. i + 1.
  const long = Array(86).fill(50);
  long[40] = 65;
  move_weights(long).forEach((w, i) => near(w, i >= 39 && i <= 46 ? 4.9608 : 0.5, `move ${i} of 85`));
});

test("a side's accuracy is the mean of its weighted and harmonic means", () => {
  near(side_accuracy([100, 50], [1, 3]), (62.5 + 200 / 3) / 2, "two moves");
  near(side_accuracy([100, 0], [1, 1]), 25, "a move of no accuracy");
  assert.equal(side_accuracy([], []), null);
});

test("a game: marks counted for the side that moved, accuracy once every position is in", () => {
  // Black moves first: 1... blunders (a fall of 20), 2. keeps the score, 2... gains.
  const positions = [verdict([500, 0, 500]), verdict([700, 0, 300]), verdict([300, 0, 700]), verdict([640, 0, 360])];
  const moves = ["e7e5", "g1f3", "b8c6"];
  const full = judge_game(positions, moves, false);
  assert.deepEqual(full.moves.map((j) => j.mark), ["blunder", null, null]);
  assert.deepEqual([full.black.blunder, full.white.blunder, full.white.mistake], [1, 0, 0]);
  // Weights 10, 0.5 and 3; Black's accuracies 41.0204 and 100, White's 100.
  near(full.black.accuracy, 56.4038, "Black");
  near(full.white.accuracy, 100, "White");

  const partial = judge_game([...positions.slice(0, 2), null, null], moves, false);
  assert.equal(partial.moves[0].mark, "blunder");
  assert.deepEqual(partial.moves.slice(1), [null, null]);
  assert.deepEqual([partial.black.accuracy, partial.white.accuracy, partial.black.blunder], [null, null, 1]);
});
