// The PGN reader and writer: the whole tree read and written back, several games, games
// from a position, and errors that say where and keep what was read.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { read_pgn, write_pgn, error_text, main_line_fens } from "../../../web/src/review/pgn.js";

const fixture = readFileSync(new URL("./annotated.pgn", import.meta.url), "utf8");

// The tree without the derived fields, to compare two readings.
function shape(moves) {
  return moves.map((m) => ({ san: m.san, nags: m.nags, comments: m.comments, before: m.before, variations: m.variations.map(shape) }));
}

test("reads every game of a file, its tags, comments, NAGs and variations", () => {
  const { games, errors } = read_pgn(fixture);
  assert.equal(games.length, 4);
  const [first, from_fen, broken, after] = games;

  assert.equal(first.tags.White, 'Ann "the rook" Lee');
  assert.equal(first.result, "1-0");
  assert.deepEqual(first.comments, ["A quiet start."]);
  assert.deepEqual(first.moves.map((m) => m.san), ["e4", "e5", "Nf3", "Nc6", "Bb5", "a6", "Ba4", "Nf6", "O-O", "Be7"]);
  const [e4, e5, nf3, nc6, bb5] = first.moves;
  assert.deepEqual([e4.comments, e4.nags], [["best"], [1]]);
  assert.deepEqual([nf3.nags, nc6.comments, bb5.nags], [[5], ["a rest-of-line comment"], [14]]);
  assert.deepEqual(first.moves[9].nags, [6]);
  assert.deepEqual(first.moves[9].comments, ["too quiet"]);
  // 1... c5 {Sicilian} 2. Nf3 (2. c3 d5) 2... d6 (2... Nc6 3. d4)
  const [sicilian] = e5.variations;
  assert.deepEqual(sicilian.map((m) => m.san), ["c5", "Nf3", "d6"]);
  assert.deepEqual(sicilian[0].comments, ["Sicilian"]);
  assert.deepEqual(sicilian[1].variations.map((v) => v.map((m) => m.san)), [["c3", "d5"]]);
  assert.deepEqual(sicilian[2].variations.map((v) => v.map((m) => m.uci)), [["b8c6", "d2d4"]]);

  // Black to move from a FEN, castling on both sides, and a variation there.
  assert.equal(from_fen.start_fen, "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 4 20");
  assert.deepEqual(from_fen.moves.map((m) => m.uci), ["e8c8", "e1g1", "d8d2"]);
  assert.deepEqual(from_fen.moves[1].variations[0].map((m) => m.san), ["Ra8+", "Kb7"]);
  assert.equal(main_line_fens(from_fen).length, 4);

  // The broken game keeps its moves up to the fault, and the next game is read whole.
  assert.deepEqual(broken.moves.map((m) => m.san), ["d4", "d5", "c4"]);
  assert.deepEqual(errors, [broken.error]);
  assert.deepEqual(
    { game: broken.error.game, line: broken.error.line, column: broken.error.column, text: broken.error.text },
    { game: 3, line: 23, column: 16, text: "Nf9" },
  );
  assert.match(error_text(broken.error), /^game 3, line 23, column 16, at "Nf9": /);
  assert.deepEqual([after.moves.length, after.result, after.moves[3].san], [4, "0-1", "Qh4#"]);
});

test("writes the tree back so that it reads the same", () => {
  const { games } = read_pgn(fixture);
  for (const game of games.filter((g) => !g.error)) {
    const text = write_pgn(game);
    const again = read_pgn(text);
    assert.deepEqual(again.errors, [], text);
    const [copy] = again.games;
    assert.deepEqual(shape(copy.moves), shape(game.moves));
    for (const [name, value] of Object.entries(game.tags)) assert.equal(copy.tags[name], value, name);
    assert.deepEqual([copy.comments, copy.start_fen, copy.result], [game.comments, game.start_fen, game.result]);
    for (const line of text.split("\n")) assert.ok(line.length <= 80 || !line.includes(" "), line);
  }
  const [first, from_fen] = games;
  const text = write_pgn(first);
  assert.match(text, /^\[Event "Club night"\]\n\[Site "Here"\]/);
  assert.match(text, /\[White "Ann \\"the rook\\" Lee"\]/);
  assert.match(text, /1\. e4 \$1 \{best\} 1\.\.\. e5 \(1\.\.\. c5 \{Sicilian\} 2\. Nf3 \(2\. c3 d5\)\s2\.\.\. d6/);
  assert.match(write_pgn(from_fen), /\[SetUp "1"\]\n\[FEN "r3k2r\/8\/8\/8\/8\/8\/8\/R3K2R b KQkq - 4 20"\]\n\n20\.\.\. O-O-O 21\. O-O \(21\. Ra8\+ Kb7\) 21\.\.\. Rd2 \*/);
});

test("a bad PGN says where it failed and keeps what came before", () => {
  const cases = [
    // [text, game, line, column, text at fault, message, moves kept in the failing game]
    ["1. e4 e5 2. Ke3 *", 1, 1, 13, "Ke3", /not a legal move/, 2],
    ["1. e4 {unclosed e5 *", 1, 1, 7, "{", /comment is not closed/, 1],
    ["1. e4 (1. d4 d5 2. c4 *", 1, 1, 23, "*", /result inside a variation/, 1],
    ["1. e4 e5 (1... c5\n[Event \"b\"]\n1. d4 *", 1, 2, 1, '[Event "b"]', /variation is not closed/, 2],
    ["1. e4 e5 (1... c5", 1, 1, 18, "the end of the text", /variation is not closed/, 2],
    ["1. e4 ) e5 *", 1, 1, 7, ")", /without its \(/, 1],
    ["1. e4 () e5 *", 1, 1, 8, ")", /empty variation/, 1],
    ["$1 1. e4 *", 1, 1, 1, "1", /NAG before any move/, 0],
    ['[Event "a"]\n1. e4 *\n\n[FEN "8/8/8/8/8/8/8/8 w - - 0 1"]\n[SetUp "1"]\n\n1. e4 *', 2, 4, 1, "8/8/8/8/8/8/8/8 w - - 0 1", /FEN tag is not a position/, 0],
    ["1. e4 e5 2. Nf3 $ Nc6 *", 1, 1, 17, "$", /without a number/, 3],
  ];
  for (const [text, game, line, column, at, message, kept] of cases) {
    const { games, errors } = read_pgn(text);
    assert.equal(errors.length, 1, text);
    const e = errors[0];
    assert.deepEqual([e.game, e.line, e.column, e.text], [game, line, column, at], text);
    assert.match(e.message, message, text);
    assert.equal(games[game - 1].moves.length, kept, text);
    assert.equal(games[game - 1].error, e, text);
  }
  // Reading goes on after the broken game.
  const { games } = read_pgn("1. e4 e5 (1... c5\n[Event \"b\"]\n1. d4 *");
  assert.deepEqual(games.map((g) => g.moves.map((m) => m.san)), [["e4", "e5"], ["d4"]]);
});

test("takes the notations other programs write", () => {
  const { games, errors } = read_pgn("1.e4 e5 2.Nf3 Nc6 3.Bc4 Nf6 4.0-0 Nxe4 5.Re1!! d5 6.Rxe4+!? dxe4 7.Ng5 1/2-1/2");
  assert.deepEqual(errors, []);
  const moves = games[0].moves;
  assert.deepEqual(moves.map((m) => m.san).slice(6), ["O-O", "Nxe4", "Re1", "d5", "Rxe4", "dxe4", "Ng5"]);
  assert.deepEqual([moves[8].nags, moves[10].nags, games[0].result], [[3], [5], "1/2-1/2"]);
});
