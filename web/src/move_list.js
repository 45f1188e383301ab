// The move list: the main line in rows of a move number, White's move and Black's move
// (a game that starts with Black to move begins "12. …  Qh4"), each variation as a row of
// its own under the move it replaces. Every move is a button that shows its position.
import { move_number } from "./game.js";

export function render_moves(list, game, on_select) {
  list.replaceChildren();
  const button = (node) => {
    const b = document.createElement("button");
    b.type = "button";
    b.className = "mv" + (node === game.current ? " current" : "");
    b.textContent = node.move.san;
    b.dataset.node = String(node.id);
    b.setAttribute("aria-label", `${move_number(node.parent.fen)}${node.move.color === "w" ? "." : "..."} ${node.move.san}`);
    if (node === game.current) b.setAttribute("aria-current", "true");
    b.onclick = () => on_select(node);
    return b;
  };
  const cell = (cls, content) => {
    const el = document.createElement("span");
    el.className = cls;
    if (typeof content === "string") el.textContent = content;
    else if (content) el.append(content);
    return el;
  };
  // A variation's moves inline, nested variations in parentheses.
  const inline = (into, first) => {
    let n = first;
    let numbered = true;
    while (n) {
      const number = move_number(n.parent.fen);
      if (n.move.color === "w") into.append(`${number}. `);
      else if (numbered) into.append(`${number}… `);
      into.append(button(n), " ");
      numbered = false;
      const parent = n.parent;
      if (parent.children[0] === n && parent.children.length > 1 && n !== first) {
        for (const alt of parent.children.slice(1)) {
          into.append("(");
          inline(into, alt);
          into.append(") ");
        }
        numbered = true;
      }
      n = n.children[0];
    }
  };
  let n = game.root;
  let row = null;
  while (n.children.length) {
    const child = n.children[0];
    if (child.move.color === "w" || !row) {
      row = { number: cell("num", `${move_number(n.fen)}.`), white: cell("w", child.move.color === "w" ? button(child) : "…"), black: cell("b", "") };
      list.append(row.number, row.white, row.black);
      if (child.move.color === "b") row.black.append(button(child));
    } else {
      row.black.append(button(child));
    }
    if (n.children.length > 1) {
      const v = cell("variation", null);
      for (const alt of n.children.slice(1)) {
        const part = document.createElement("span");
        part.className = "line";
        inline(part, alt);
        v.append(part);
      }
      list.append(v);
      row = null;
      // After a variation White's move row is numbered again, with "…" for White.
    }
    if (child.move.color === "b") row = null;
    n = child;
  }
  // Keeps the current move in view inside the list, without scrolling the page.
  const current = list.querySelector(".current");
  if (current) {
    const top = current.offsetTop;
    if (top < list.scrollTop || top + current.offsetHeight > list.scrollTop + list.clientHeight) list.scrollTop = top - list.clientHeight / 2;
  }
}
