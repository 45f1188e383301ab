// A reviewed game as PGN: the engine's score after each move as an [%eval] comment from
// White's point of view, the marks as NAGs, and for a marked move the engine's better line
// as the first variation. The game's own comments, NAGs and variations stay.
import { Chess } from "chess.js";
import { MARKS } from "./judge.js";
import { write_pgn } from "./pgn.js";

const MARK_WORDS = { inaccuracy: "Inaccuracy", mistake: "Mistake", blunder: "Blunder" };
const BETTER_LINE_PLIES = 8;

function white_to_move(fen) {
  return fen.split(" ")[1] === "w";
}

// The [%eval] text of a verdict on a position: pawns or moves to mate, White's point of
// view, or null for a position that is already mate.
export function eval_text(verdict, fen) {
  const sign = white_to_move(fen) ? 1 : -1;
  if (verdict.score.mate !== undefined) {
    if (verdict.score.mate === 0) return null;
    const m = sign * verdict.score.mate;
    return m > 0 ? `#${m}` : `#-${-m}`;
  }
  return ((sign * verdict.score.cp) / 100).toFixed(2);
}

// A line of uci moves from fen as nodes of the game tree (SAN), as far as it is legal.
export function line_nodes(fen, ucis) {
  const chess = new Chess(fen);
  const nodes = [];
  for (const u of ucis) {
    const before = chess.fen();
    let move;
    try {
      move = chess.move({ from: u.slice(0, 2), to: u.slice(2, 4), promotion: u[4] });
    } catch {
      break;
    }
    nodes.push({ san: move.san, uci: u, fen_before: before, fen_after: move.after, nags: [], comments: [], before: [], variations: [] });
  }
  return nodes;
}

const EVAL_COMMAND = /\s*\[%eval [^\]]*\]\s*/g;

// The reviewed game (a copy: the game itself is left as read). verdicts[i] is the engine's
// verdict on position i (0 = the start), judgement comes from judge_game.
export function reviewed_game(game, verdicts, judgement, nodes) {
  const moves = game.moves.map((node, i) => {
    const copy = { ...node, nags: [...node.nags], variations: [...node.variations] };
    copy.comments = node.comments.map((c) => c.replace(EVAL_COMMAND, " ").trim()).filter(Boolean);
    const after = verdicts[i + 1];
    const text = after && eval_text(after, node.fen_after);
    if (text) copy.comments.unshift(`[%eval ${text}]`);
    const j = judgement.moves[i];
    if (j?.mark) {
      copy.nags = [MARKS[j.mark].nag, ...copy.nags.filter((n) => n < 1 || n > 6)];
      const better = line_nodes(node.fen_before, verdicts[i].pv.slice(0, BETTER_LINE_PLIES));
      if (better.length) {
        copy.comments.push(`${MARK_WORDS[j.mark]}. ${better[0].san} was best.`);
        copy.variations.unshift(better);
      }
    }
    return copy;
  });
  const tags = { ...game.tags, Annotator: `Morvane (${nodes} nodes a position)` };
  return { ...game, tags, moves };
}

export function reviewed_pgn(game, verdicts, judgement, nodes) {
  return write_pgn(reviewed_game(game, verdicts, judgement, nodes));
}
