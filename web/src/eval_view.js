// The evaluation bar beside the board and the graph of the evaluation over the game,
// both from White's point of view. An evaluation is { score: {cp}|{mate}, side }: the
// engine's score for the side to move in that position.

// In pawns for White; a mate counts as ±100.
export function white_pawns(ev) {
  const sign = ev.side === "w" ? 1 : -1;
  // "mate 0" is the side to move mated.
  if (ev.score.mate !== undefined) return sign * (ev.score.mate > 0 ? 100 : -100);
  return (sign * ev.score.cp) / 100;
}

// "+0.35", "-1.20", "#3" (White mates), "#-2" (Black mates).
export function score_text(ev) {
  if (ev.score.mate !== undefined) {
    const white_mates = white_pawns(ev) > 0;
    return `#${white_mates ? "" : "-"}${Math.abs(ev.score.mate)}`;
  }
  const p = white_pawns(ev);
  return (p > 0 ? "+" : "") + p.toFixed(2);
}

// The bar: White's share from the bottom when White is below, from the top when Black is.
// text replaces the figure (a result, or "–" for a position not yet evaluated).
export function set_eval_bar(bar, ev, { orientation = "w", text = null, share = null } = {}) {
  const fill = bar.querySelector(".eval-fill");
  const label = bar.querySelector(".eval-text");
  let white_share = share;
  if (white_share === null) white_share = ev ? 1 / (1 + Math.exp(-white_pawns(ev) / 1.8)) : 0.5;
  bar.classList.toggle("flipped", orientation === "b");
  fill.style.height = `${(white_share * 100).toFixed(1)}%`;
  label.textContent = text ?? (ev ? score_text(ev) : "–");
  // The figure sits at the leading side's end, in that side's colours.
  label.classList.toggle("black-ahead", white_share < 0.5);
  bar.dataset.score = label.textContent;
}

// The graph of a line of nodes, with a mark at the node shown.
export function draw_graph(canvas, nodes, current) {
  const width = canvas.clientWidth || 300;
  const height = canvas.clientHeight || 120;
  const ratio = window.devicePixelRatio || 1;
  canvas.width = width * ratio;
  canvas.height = height * ratio;
  const g = canvas.getContext("2d");
  g.scale(ratio, ratio);
  const style = getComputedStyle(canvas);
  g.fillStyle = style.getPropertyValue("--graph-bg").trim() || "#333";
  g.fillRect(0, 0, width, height);
  const plies = Math.max(nodes.length - 1, 10);
  const clamp = (p) => Math.max(-6, Math.min(6, p));
  const x = (i) => (i / plies) * (width - 16) + 8;
  const y = (p) => height / 2 - (clamp(p) / 6) * (height / 2 - 4);
  const points = [];
  nodes.forEach((n, i) => n.eval && points.push([x(i), y(white_pawns(n.eval))]));
  canvas.dataset.points = String(points.length);
  if (points.length) {
    g.beginPath();
    g.moveTo(points[0][0], height / 2);
    for (const [px, py] of points) g.lineTo(px, py);
    g.lineTo(points.at(-1)[0], height / 2);
    g.closePath();
    g.fillStyle = "rgba(244, 244, 244, 0.85)";
    g.fill();
    g.strokeStyle = "#7fc29b";
    g.lineWidth = 2;
    g.beginPath();
    points.forEach(([px, py], i) => (i ? g.lineTo(px, py) : g.moveTo(px, py)));
    g.stroke();
    g.fillStyle = "#7fc29b";
    for (const [px, py] of points) g.fillRect(px - 2, py - 2, 4, 4);
  }
  g.lineWidth = 1;
  g.strokeStyle = "#888";
  g.beginPath();
  g.moveTo(0, height / 2);
  g.lineTo(width, height / 2);
  g.stroke();
  const at = nodes.indexOf(current);
  if (at >= 0) {
    g.strokeStyle = "#d9534f";
    g.beginPath();
    g.moveTo(x(at), 0);
    g.lineTo(x(at), height);
    g.stroke();
  }
}
