// Whether a FEN is a position a game can reach, beyond what chess.js checks (six fields,
// one king each, no pawn on the first or last rank): the engine is given only positions
// it can play from, and the person is told in words what is wrong with any other.
import { Chess } from "chess.js";

const names = { w: "White", b: "Black" };

// { ok: true, game } or { ok: false, error }.
export function check_fen(text) {
  const fen = text.trim().split(/\s+/).join(" ");
  if (!fen) return { ok: false, error: "The FEN box is empty." };
  let game;
  try {
    game = new Chess(fen);
  } catch (error) {
    return { ok: false, error: error.message.replace(/^Invalid FEN: /, "Not a position: ") };
  }
  const [, turn, castling, ep] = fen.split(" ");
  const pieces = { w: {}, b: {} };
  for (const row of game.board())
    for (const p of row) if (p) pieces[p.color][p.type] = (pieces[p.color][p.type] ?? 0) + 1;
  for (const c of ["w", "b"]) {
    const n = (t) => pieces[c][t] ?? 0;
    if (n("p") > 8) return { ok: false, error: `Not a position a game can reach: ${names[c]} has ${n("p")} pawns (at most 8).` };
    const total = Object.values(pieces[c]).reduce((a, b) => a + b, 0);
    if (total > 16) return { ok: false, error: `Not a position a game can reach: ${names[c]} has ${total} pieces (at most 16).` };
    // Every piece beyond the starting set came from a pawn.
    const promoted = Math.max(0, n("q") - 1) + Math.max(0, n("r") - 2) + Math.max(0, n("b") - 2) + Math.max(0, n("n") - 2);
    if (promoted > 8 - n("p"))
      return { ok: false, error: `Not a position a game can reach: ${names[c]} has more promoted pieces than missing pawns.` };
  }
  const other = turn === "w" ? "b" : "w";
  const king = game.findPiece({ type: "k", color: other })[0];
  if (game.isAttacked(king, turn))
    return { ok: false, error: `Not a position a game can reach: ${names[other]} is in check with ${names[turn]} to move.` };
  const at = (sq) => game.get(sq);
  const is = (sq, type, color) => at(sq)?.type === type && at(sq)?.color === color;
  const rights = { K: ["w", "e1", "h1"], Q: ["w", "e1", "a1"], k: ["b", "e8", "h8"], q: ["b", "e8", "a8"] };
  if (castling !== "-")
    for (const r of castling) {
      const [c, k, rook] = rights[r];
      if (!is(k, "k", c) || !is(rook, "r", c))
        return { ok: false, error: `Castling right "${r}" needs ${names[c]}'s king on ${k} and rook on ${rook}.` };
    }
  if (ep !== "-") {
    // The pawn that just moved two squares stands in front of the square, which it crossed.
    const mover = turn === "w" ? "b" : "w";
    const file = ep[0];
    const pawn = `${file}${turn === "w" ? 5 : 4}`;
    const from = `${file}${turn === "w" ? 7 : 2}`;
    if (ep[1] !== (turn === "w" ? "6" : "3") || !is(pawn, "p", mover) || at(ep) || at(from))
      return { ok: false, error: `The en passant square ${ep} does not follow a pawn's two-square move.` };
  }
  return { ok: true, game, fen };
}
