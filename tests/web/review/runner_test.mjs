// The review's searches, against a stand-in engine that answers at once or waits to be
// stopped: every position in order with the game's moves from its start, none for a
// position where the game is over, and a cancel that leaves no half-done verdict.
import { test } from "node:test";
import assert from "node:assert/strict";
import { START_FEN } from "../../../web/src/review/pgn.js";
import { review_game } from "../../../web/src/review/runner.js";

// An engine whose search(n) answers after `hold(n)` settles (at once by default).
function stand_in({ hold = () => null, wdl = true } = {}) {
  const asked = [];
  return {
    asked,
    async search(options) {
      asked.push(options);
      const n = asked.length;
      await (hold(n, options) ?? Promise.resolve());
      const line = { depth: 9, nodes: options.nodes, score: { cp: n }, pv: ["g1f3", "g8f6"] };
      if (wdl) line.wdl = [400, 200, 400];
      return { bestmove: "g1f3", ponder: "g8f6", lines: [line] };
    },
  };
}

const fools_mate = ["f2f3", "e7e5", "g2g4", "d8h4"];

async function all(generator) {
  const out = [];
  for await (const r of generator) out.push(r);
  return out;
}

test("every position in order, the game's moves from the start, the same node limit", async () => {
  const engine = stand_in();
  const results = await all(review_game(engine, START_FEN, fools_mate, { nodes: 1234 }));
  assert.deepEqual(results.map((r) => r.index), [0, 1, 2, 3, 4]);
  assert.deepEqual(engine.asked.map((o) => [o.fen, o.moves, o.nodes]), [0, 1, 2, 3].map((i) => [START_FEN, fools_mate.slice(0, i), 1234]));
  assert.deepEqual(results[1].verdict, { wdl: [400, 200, 400], score: { cp: 2 }, best: "g1f3", pv: ["g1f3", "g8f6"], legal: 20, depth: 9, nodes: 1234 });
  // Mate on the board: no search, the side to move has lost.
  assert.deepEqual(results[4].verdict, { wdl: [0, 0, 1000], score: { mate: 0 }, best: null, pv: [], legal: 0 });
  // Stalemate on the board is a draw.
  const [stalemate] = await all(review_game(stand_in(), "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", []));
  assert.deepEqual(stalemate.verdict.wdl, [0, 1000, 0]);
});

test("cancelled during a search, it gives nothing more and can be started again", async () => {
  const controller = new AbortController();
  // The third search waits until it is stopped, as the engine does.
  const engine = stand_in({
    hold: (n, options) => n === 3 ? new Promise((resolve) => options.signal.addEventListener("abort", resolve)) : null,
  });
  const seen = [];
  for await (const r of review_game(engine, START_FEN, fools_mate, { signal: controller.signal })) {
    seen.push(r.index);
    if (r.index === 1) setTimeout(() => controller.abort(), 10);
  }
  assert.deepEqual(seen, [0, 1]);
  assert.equal(engine.asked.length, 3);

  // An engine that rejects an aborted search (as one still waiting its turn does) ends it too.
  const second = new AbortController();
  const rejecting = {
    search(o) {
      second.abort();
      return Promise.reject(o.signal.reason);
    },
  };
  assert.deepEqual(await all(review_game(rejecting, START_FEN, fools_mate, { signal: second.signal })), []);

  assert.equal((await all(review_game(stand_in(), START_FEN, fools_mate))).length, 5);
});

test("an engine without the win/draw/loss estimate is refused, not judged from nothing", async () => {
  await assert.rejects(all(review_game(stand_in({ wdl: false }), START_FEN, fools_mate)), /UCI_ShowWDL/);
});
