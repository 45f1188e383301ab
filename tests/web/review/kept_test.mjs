// Reviews kept in the browser's storage: newest first, one per game, and a full store that
// drops the oldest rather than the newest.
import { test } from "node:test";
import assert from "node:assert/strict";
import { kept_reviews, keep_review, forget_review } from "../../../web/src/review/kept.js";

// localStorage's two methods, holding at most `room` characters.
function store(room = Infinity) {
  const items = new Map();
  return {
    getItem: (k) => items.get(k) ?? null,
    setItem(k, v) {
      if (v.length > room) throw new DOMException("full", "QuotaExceededError");
      items.set(k, v);
    },
  };
}
const verdict = { wdl: [500, 0, 500], score: { cp: 0 }, best: "e2e4", pv: "e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5a4 g8f6 e1g1".split(" "), legal: 20, depth: 9, nodes: 5 };
const review = (id) => ({ id, name: `game ${id}`, pgn: `[Event "${id}"]\n\n*\n`, verdicts: [verdict], nodes: 5 });

test("kept newest first, one per game, forgotten on request", () => {
  const s = store();
  keep_review(s, review("a"));
  keep_review(s, review("b"));
  keep_review(s, { ...review("a"), name: "again" });
  const list = kept_reviews(s);
  assert.deepEqual(list.map((k) => [k.id, k.name]), [["a", "again"], ["b", "game b"]]);
  // Only what opening it again needs: the better line as long as the view shows it.
  assert.deepEqual(list[0].verdicts[0], { wdl: [500, 0, 500], score: { cp: 0 }, best: "e2e4", pv: verdict.pv.slice(0, 8), legal: 20 });
  forget_review(s, "a");
  assert.deepEqual(kept_reviews(s).map((k) => k.id), ["b"]);
});

test("a full store keeps the newest; a broken or missing one holds nothing", () => {
  const one = JSON.stringify([{ ...review("x"), when: new Date().toISOString() }]).length;
  const s = store(one * 2.5);
  for (const id of ["1", "2", "3", "4"]) keep_review(s, review(id));
  assert.deepEqual(kept_reviews(s).map((k) => k.id), ["4", "3"]);

  const broken = store();
  broken.setItem("morvane-reviews", "{not json");
  assert.deepEqual(kept_reviews(broken), []);
  assert.deepEqual(kept_reviews(null), []);
  assert.deepEqual(keep_review(null, review("z")), []);
});
