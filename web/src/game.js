// A game as a tree of positions: the moves played form the main line (each node's first
// child), and a move played from an earlier position in analysis starts a variation beside
// it, so nothing is lost. Nodes carry the engine's evaluation of their position when one
// is known. Plain records and free functions, so that other views (a game review) can
// read and build games the same way.
import { Chess } from "chess.js";

export const START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

let next_id = 1;

function node_of(fen, parent, move) {
  return { id: next_id++, fen, parent, move, children: [], eval: null };
}

// A new game from a position (START_FEN by default); headers are PGN tag pairs.
export function new_game(fen = START_FEN, headers = {}) {
  const root = node_of(fen, null, null);
  return { root, current: root, headers: { ...headers }, result: "*", termination: null };
}

export function uci_of(move) {
  return move.from + move.to + (move.promotion ?? "");
}

// Plays a move ({from, to, promotion} or "e2e4") from a node: the child for that move,
// made when it is new (the main line's continuation when the node had none, a variation
// otherwise). Returns null for an illegal move.
export function add_move(node, move) {
  const m = typeof move === "string" ? { from: move.slice(0, 2), to: move.slice(2, 4), promotion: move[4] } : move;
  const chess = new Chess(node.fen);
  let made;
  try {
    made = chess.move({ from: m.from, to: m.to, promotion: m.promotion });
  } catch {
    return null;
  }
  const uci = uci_of(made);
  const known = node.children.find((c) => c.move.uci === uci);
  if (known) return known;
  const child = node_of(chess.fen(), node, {
    from: made.from, to: made.to, promotion: made.promotion, san: made.san, uci, color: made.color,
    captured: made.captured, check: chess.inCheck(),
  });
  node.children.push(child);
  return child;
}

// The nodes from the root to a node, root first.
export function path_to(node) {
  const path = [];
  for (let n = node; n; n = n.parent) path.push(n);
  return path.reverse();
}

// The root and the nodes of the main line after it.
export function main_line(game) {
  const line = [game.root];
  while (line.at(-1).children.length) line.push(line.at(-1).children[0]);
  return line;
}

// The line the current node is on: the path to it, then on along first children.
export function current_line(game) {
  const line = path_to(game.current);
  while (line.at(-1).children.length) line.push(line.at(-1).children[0]);
  return line;
}

export function moves_to(node) {
  return path_to(node).slice(1).map((n) => n.move.uci);
}

export function is_main_line(node) {
  for (let n = node; n.parent; n = n.parent) if (n.parent.children[0] !== n) return false;
  return true;
}

// Cuts the node and everything after it from the tree.
export function remove_node(game, node) {
  const parent = node.parent;
  if (!parent) return;
  parent.children = parent.children.filter((c) => c !== node);
  for (let n = game.current; n; n = n.parent) if (n === node) game.current = parent;
}

// Makes a variation the main line from its branching point on.
export function promote(node) {
  for (let n = node; n.parent; n = n.parent) {
    const siblings = n.parent.children;
    siblings.splice(siblings.indexOf(n), 1);
    siblings.unshift(n);
  }
}

// A chess.js game holding the path to a node, for its rules (game over, repetition).
export function chess_at(node) {
  const path = path_to(node);
  const chess = new Chess(path[0].fen);
  for (const n of path.slice(1)) chess.move(n.move.uci);
  return chess;
}

// "1-0", "0-1", "1/2-1/2" and why, when the rules end the game at this node; null otherwise.
export function rules_result(node) {
  const chess = chess_at(node);
  if (chess.isCheckmate()) return { result: chess.turn() === "w" ? "0-1" : "1-0", reason: "checkmate" };
  if (chess.isStalemate()) return { result: "1/2-1/2", reason: "stalemate" };
  if (chess.isInsufficientMaterial()) return { result: "1/2-1/2", reason: "insufficient material" };
  if (chess.isThreefoldRepetition()) return { result: "1/2-1/2", reason: "threefold repetition" };
  if (chess.isDrawByFiftyMoves()) return { result: "1/2-1/2", reason: "the fifty-move rule" };
  return null;
}

export function move_number(fen) {
  return Number(fen.split(" ")[5]);
}

// The PGN of the whole tree, variations in parentheses.
export function game_pgn(game) {
  const headers = { Event: "Casual game", Site: "?", Date: "????.??.??", Round: "-", White: "?", Black: "?", ...game.headers, Result: game.result };
  if (game.root.fen !== START_FEN) Object.assign(headers, { SetUp: "1", FEN: game.root.fen });
  const tags = Object.entries(headers).map(([k, v]) => `[${k} "${String(v).replace(/[\\"]/g, (c) => "\\" + c)}"]`);
  const words = [];
  const line = (node, first) => {
    // node: the position before the moves written; first: its child to write first.
    let n = node;
    let child = first;
    let forced_number = true;
    while (child) {
      const number = move_number(n.fen);
      if (child.move.color === "w") words.push(`${number}.`);
      else if (forced_number) words.push(`${number}...`);
      words.push(child.move.san);
      forced_number = false;
      if (n.children[0] === child && n.children.length > 1) {
        for (const alt of n.children.slice(1)) {
          words.push("(");
          line(n, alt);
          words.push(")");
        }
        forced_number = true;
      }
      n = child;
      child = n.children[0];
    }
  };
  line(game.root, game.root.children[0]);
  words.push(game.result);
  const text = words.join(" ").replaceAll("( ", "(").replaceAll(" )", ")");
  // Lines of at most 80 characters, as PGN files are written.
  const out = [];
  let row = "";
  for (const w of text.split(" ")) {
    if (row && row.length + 1 + w.length > 80) {
      out.push(row);
      row = w;
    } else row = row ? `${row} ${w}` : w;
  }
  if (row) out.push(row);
  return `${tags.join("\n")}\n\n${out.join("\n")}\n`;
}

// A game as plain data for storage: the root's FEN and each node's move, evaluation and
// children; the current node as its path of child indexes.
export function game_to_json(game) {
  const pack = (n) => ({ m: n.move?.uci, e: n.eval ?? undefined, c: n.children.length ? n.children.map(pack) : undefined });
  const index_path = path_to(game.current).slice(1).map((n) => n.parent.children.indexOf(n));
  return { fen: game.root.fen, headers: game.headers, result: game.result, termination: game.termination, tree: pack(game.root), current: index_path };
}

export function game_from_json(data) {
  const game = new_game(data.fen, data.headers);
  game.result = data.result ?? "*";
  game.termination = data.termination ?? null;
  const unpack = (node, packed) => {
    node.eval = packed.e ?? null;
    for (const c of packed.c ?? []) {
      const child = add_move(node, c.m);
      if (!child) return;
      unpack(child, c);
    }
  };
  unpack(game.root, data.tree ?? {});
  let n = game.root;
  for (const i of data.current ?? []) n = n.children[i] ?? n;
  game.current = n;
  return game;
}
