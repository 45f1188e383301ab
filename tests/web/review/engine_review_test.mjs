// The review with the engine itself (the package's Node build): games with known faults get
// their marks and the forced moves none; a 60-move game is reviewed within its node limit,
// and a review can be cancelled and started again.
import { test, after } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { createEngine } from "../../../wasm/node.js";
import { read_pgn } from "../../../web/src/review/pgn.js";
import { judge_game } from "../../../web/src/review/judge.js";
import { review_game, REVIEW_NODES } from "../../../web/src/review/runner.js";
import { reviewed_pgn } from "../../../web/src/review/export.js";

const engine = await createEngine();
after(() => engine.terminate());
const read = (name) => read_pgn(readFileSync(new URL(name, import.meta.url), "utf8")).games;

async function review(game, options = {}) {
  const ucis = game.moves.map((m) => m.uci);
  const verdicts = ucis.map(() => null).concat([null]);
  for await (const { index, verdict } of review_game(engine, game.start_fen, ucis, options)) verdicts[index] = verdict;
  return { verdicts, judgement: judge_game(verdicts, ucis, game.start_fen.split(" ")[1] === "w") };
}

test("the queen left to be taken and the mate in one missed are blunders; forced moves are not marked", async () => {
  const [queen, mate] = read("faults.pgn");

  // 2... Qg5?? 3. Bxg5: only Black's queen move is marked.
  const q = await review(queen);
  assert.deepEqual(q.judgement.moves.map((j) => j.mark), [null, null, null, "blunder", null, null, null, null]);
  assert.equal(q.verdicts[4].best, "c1g5");
  assert.ok(q.judgement.black.accuracy < q.judgement.white.accuracy, JSON.stringify(q.judgement));

  // 1. h3?? instead of 1. Rd8#, and 2... Kh7, the only legal move, unmarked.
  const m = await review(mate);
  assert.equal(m.verdicts[0].best, "d1d8");
  assert.deepEqual(m.verdicts[0].score, { mate: 1 });
  assert.equal(m.judgement.moves[0].mark, "blunder");
  assert.deepEqual([m.judgement.moves[3].why, m.judgement.moves[3].mark], ["forced", null]);

  // The export names the better move and marks the blunder.
  const text = reviewed_pgn(mate, m.verdicts, m.judgement, REVIEW_NODES);
  assert.match(text, /1\. h3 \$4 \{\[%eval [^\]]+\] Blunder\. Rd8# was best\.\} \(1\. Rd8#\)/);
});

test("a 60-move game within its node limit, cancelled and started again", async () => {
  const [game] = read("game60.pgn");
  const nodes = 100000;
  const controller = new AbortController();
  let seen = 0;
  const ucis = game.moves.map((m) => m.uci);
  for await (const { index } of review_game(engine, game.start_fen, ucis, { nodes, signal: controller.signal })) {
    assert.equal(index, seen++);
    if (seen === 10) controller.abort();
  }
  assert.equal(seen, 10);

  const { verdicts, judgement } = await review(game, { nodes });
  assert.equal(verdicts.length, 121);
  for (const [i, v] of verdicts.entries()) {
    // The engine notices the limit between nodes and may finish a few past it (4 at most
    // in this game): what matters is that no search runs on.
    assert.ok(v.nodes <= nodes + 16, `position ${i}: ${v.nodes} nodes`);
    assert.ok(v.wdl.reduce((a, b) => a + b) === 1000, `position ${i}: ${v.wdl}`);
  }
  for (const side of ["white", "black"]) assert.ok(judgement[side].accuracy > 0 && judgement[side].accuracy <= 100);
});
