// The reviewed game as PGN: scores turned to White's point of view, marks as NAGs, the
// better line as a variation, and the game's own annotations kept.
import { test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { Chess } from "chess.js";
import { read_pgn, write_pgn } from "../../../web/src/review/pgn.js";
import { judge_game } from "../../../web/src/review/judge.js";
import { eval_text, reviewed_pgn } from "../../../web/src/review/export.js";

const WHITE = "4k3/8/8/8/8/8/8/4K3 w - - 0 1";
const BLACK = "4k3/8/8/8/8/8/8/4K3 b - - 0 1";

test("scores from the side to move's point of view come out as White's", () => {
  const cases = [
    [{ cp: 35 }, WHITE, "0.35"],
    [{ cp: 35 }, BLACK, "-0.35"],
    [{ cp: -250 }, BLACK, "2.50"],
    [{ cp: 0 }, BLACK, "0.00"],
    [{ mate: 3 }, WHITE, "#3"],
    [{ mate: -2 }, WHITE, "#-2"],
    [{ mate: 2 }, BLACK, "#-2"],
    [{ mate: -4 }, BLACK, "#4"],
    [{ mate: 0 }, BLACK, null],
  ];
  for (const [score, fen, text] of cases) assert.equal(eval_text({ score }, fen), text, JSON.stringify([score, fen]));
});

const fixture = readFileSync(new URL("./annotated.pgn", import.meta.url), "utf8");

// 20... O-O-O 21. O-O (21. Ra8+ Kb7) Rd2, reviewed: 21. O-O?? for 21. Ra8+.
function reviewed_fixture() {
  const game = read_pgn(fixture).games[1];
  game.moves[2].comments.push("the seventh rank");
  const v = (wdl, score, best, pv = [best]) => ({ wdl, score, best, pv, legal: 20 });
  const verdicts = [
    v([500, 0, 500], { cp: 0 }, "e8c8"),
    v([600, 0, 400], { cp: 35 }, "a1a8", ["a1a8", "c8b7", "a8d8"]),
    v([1000, 0, 0], { mate: 3 }, "d8d2"),
    v([100, 100, 800], { cp: -250 }, "e1f1"),
  ];
  const judgement = judge_game(verdicts, game.moves.map((m) => m.uci), false);
  return { game, judgement, text: reviewed_pgn(game, verdicts, judgement, 1000000) };
}

test("a reviewed game from a Black-to-move position, with its own comment and variation", () => {
  const { game, judgement, text } = reviewed_fixture();
  assert.deepEqual(judgement.moves.map((j) => j.mark), [null, "blunder", null]);

  assert.match(text, /\[Annotator "Morvane \(1000000 nodes a position\)"\]/);
  assert.match(text.replace(/\s+/g, " "), /20\.\.\. O-O-O \{\[%eval 0\.35\]\} 21\. O-O \$4 \{\[%eval #-3\] Blunder\. Ra8\+ was best\.\} \(21\. Ra8\+ Kb7 22\. Rxd8\) \(21\. Ra8\+ Kb7\) 21\.\.\. Rd2 \{\[%eval -2\.50\] the seventh rank\} \*/);

  const [back] = read_pgn(text).games;
  assert.deepEqual(back.moves[1].nags, [4]);
  assert.deepEqual(back.moves[1].variations.map((line) => line.map((m) => m.san)), [["Ra8+", "Kb7", "Rxd8"], ["Ra8+", "Kb7"]]);
  // The game as read is left alone.
  assert.deepEqual([game.moves[1].nags, game.moves[1].variations.length], [[], 1]);

  // Another reader takes it too (its main line, at least).
  const other = new Chess();
  other.loadPgn(text);
  assert.deepEqual(other.history(), ["O-O-O", "O-O", "Rd2"]);
});

test("a second review replaces the scores of the first instead of adding to them", () => {
  const [game] = read_pgn("1. e4 $2 {[%eval 9.99] keep this} e5 *").games;
  const verdicts = [
    { wdl: [500, 0, 500], score: { cp: 20 }, best: "e2e4", pv: ["e2e4"], legal: 20 },
    { wdl: [480, 0, 520], score: { cp: -20 }, best: "e7e5", pv: ["e7e5"], legal: 20 },
    { wdl: [500, 0, 500], score: { cp: 25 }, best: "g1f3", pv: ["g1f3"], legal: 29 },
  ];
  const text = reviewed_pgn(game, verdicts, judge_game(verdicts, ["e2e4", "e7e5"], true), 5);
  assert.match(text, /1\. e4 \$2 \{\[%eval 0\.20\] keep this\} 1\.\.\. e5 \{\[%eval 0\.25\]\} \*/);
});

// python-chess, as another program reads PGN: run where it can be imported (PYTHONPATH, or
// the folder MORVANE_PYTHON_CHESS names), skipped elsewhere; it is in neither Debian's
// archive nor npm.
test("python-chess reads the export and our writing with their variations, comments and NAGs", (t) => {
  const dir = mkdtempSync(path.join(tmpdir(), "morvane-pgn-"));
  const file = path.join(dir, "games.pgn");
  writeFileSync(file, [reviewed_fixture().text, write_pgn(read_pgn(fixture).games[0])].join("\n"));
  const env = { ...process.env };
  if (process.env.MORVANE_PYTHON_CHESS) env.PYTHONPATH = process.env.MORVANE_PYTHON_CHESS;
  const run = spawnSync("python3", [new URL("./python_chess_read.py", import.meta.url).pathname, file], { env, encoding: "utf8" });
  rmSync(dir, { recursive: true, force: true });
  if (run.status === 77) return t.skip(run.stdout.trim());
  assert.equal(run.status, 0, run.stderr);
  const [reviewed, annotated] = JSON.parse(run.stdout);

  assert.deepEqual(reviewed.errors, []);
  assert.equal(reviewed.fen, "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 4 20");
  assert.deepEqual(reviewed.moves.map((m) => [m.san, m.nags, m.eval]), [["O-O-O", [], "0.35"], ["O-O", [4], "#-3"], ["Rd2", [], "-2.50"]]);
  assert.deepEqual(reviewed.moves[1].variations, [["Ra8+", "Kb7", "Rxd8"], ["Ra8+", "Kb7"]]);
  assert.match(reviewed.moves[1].comment, /Blunder\. Ra8\+ was best\./);
  assert.match(reviewed.moves[2].comment, /the seventh rank/);

  assert.deepEqual(annotated.errors, []);
  assert.deepEqual(annotated.moves.map((m) => m.san).slice(0, 4), ["e4", "e5", "Nf3", "Nc6"]);
  assert.deepEqual([annotated.moves[0].nags, annotated.moves[0].comment], [[1], "best"]);
  assert.deepEqual(annotated.moves[1].variations, [["c5", "Nf3", "d6"]]);
  assert.deepEqual(annotated.moves[9].nags, [6]);
});
