// The page: play Morvane at a level, or analyse a position with it. chess.js keeps the
// rules, cm-chessboard draws the board, and the engine runs in a worker (createEngine).
import { Chess } from "./vendor/chess.js/chess.js";
import { Chessboard, COLOR, FEN, INPUT_EVENT_TYPE } from "./vendor/cm-chessboard/src/Chessboard.js";
import { Markers } from "./vendor/cm-chessboard/src/extensions/markers/Markers.js";
import { PromotionDialog } from "./vendor/cm-chessboard/src/extensions/promotion-dialog/PromotionDialog.js";
import { createEngine } from "./morvane/index.js";
import { mount_review } from "./review/view.js";

const $ = (id) => document.getElementById(id);
const levels = [1000, 1100, 1200, 1300, 1400, 1500, 1600, 1700, 1800, 1850];
const think_ms = 1000;

// ---- The engine: one search at a time -------------------------------------------------
const engine = { worker: null, searching: null, ready: null };

// Searches start one after another, each once the one before has answered (the engine
// drops a "go" sent during a search), and none before the engine is ready.
let engine_started;
let turn = new Promise((resolve) => (engine_started = resolve));

// A search: its commands and what to do with each info line. Resolves with its bestmove
// line, or null when it was stopped for another.
function search(commands, on_info) {
  let answer;
  const result = new Promise((resolve) => (answer = resolve));
  turn = turn.then(async () => {
    await stop_search();
    engine.searching = { on_info, resolve: answer };
    for (const c of commands) engine.worker.postMessage(c);
  });
  return result;
}

// Ends the running search, if any; resolves once its bestmove is in (and thrown away).
function stop_search() {
  const s = engine.searching;
  if (!s || !engine.worker) return Promise.resolve();
  s.discard = true;
  const done = new Promise((resolve) => {
    const previous = s.resolve;
    s.resolve = (line) => {
      previous(null);
      resolve(line);
    };
  });
  engine.worker.postMessage("stop");
  return done;
}

function on_engine_line(line) {
  const s = engine.searching;
  if (line.startsWith("bestmove")) {
    engine.searching = null;
    if (s) s.resolve(s.discard ? null : line);
  } else if (line.startsWith("info") && s && !s.discard && s.on_info) {
    s.on_info(line);
  } else if (line.startsWith("readyok") && engine.ready) {
    const r = engine.ready;
    engine.ready = null;
    r();
  }
}

async function start_engine() {
  engine.worker = await createEngine();
  engine.worker.addMessageListener(on_engine_line);
  engine.worker.exited.then(() => set_engine_state("the engine has ended: reload the page"));
  engine.worker.postMessage("uci");
  await new Promise((resolve) => {
    engine.ready = resolve;
    engine.worker.postMessage("isready");
  });
  set_engine_state("Morvane ready (WebAssembly, in a worker)");
  engine_started();
}

function set_engine_state(text) {
  $("engine-state").textContent = text;
}

// One info line's fields: depth, multipv, score (cp or mate), nodes, nps, pv.
function parse_info(line) {
  const words = line.split(/\s+/);
  const info = {};
  for (let i = 1; i < words.length; ++i) {
    const w = words[i];
    if (w === "depth" || w === "multipv" || w === "nodes" || w === "nps" || w === "time") info[w] = Number(words[++i]);
    else if (w === "score") {
      info.score = { kind: words[i + 1], value: Number(words[i + 2]) };
      i += 2;
    } else if (w === "pv") {
      info.pv = words.slice(i + 1).filter(Boolean);
      break;
    }
  }
  return info;
}

// A score for the side to move, turned to White's point of view, in pawns (mates as ±100).
function white_pawns(score, side) {
  const sign = side === "w" ? 1 : -1;
  if (score.kind === "mate") return sign * (score.value > 0 ? 100 : -100);
  return (sign * score.value) / 100;
}

function score_text(score, side) {
  const sign = side === "w" ? 1 : -1;
  if (score.kind === "mate") {
    const m = sign * score.value;
    return m > 0 || (m === 0 && side === "b") ? `#${Math.abs(score.value)}` : `#-${Math.abs(score.value)}`;
  }
  const p = (sign * score.value) / 100;
  return (p > 0 ? "+" : "") + p.toFixed(2);
}

// ---- Board -----------------------------------------------------------------------------
const board = new Chessboard($("board"), {
  position: FEN.start,
  assetsUrl: "./vendor/cm-chessboard/assets/",
  style: { pieces: { file: "pieces/standard.svg" }, animationDuration: 200 },
  extensions: [{ class: Markers, props: { autoMarkers: null } }, { class: PromotionDialog }],
});

let mode = "play"; // or "analyse"
const play = { game: new Chess(), human: "w", evals: [], thinking: false, token: 0 };
const analysis = { game: new Chess(), running: false, lines: [], evals: [], token: 0 };

function current() {
  return mode === "play" ? play : analysis;
}

function uci_of(move) {
  return move.from + move.to + (move.promotion ?? "");
}

function position_command(game) {
  const history = game.history({ verbose: true });
  const start = history.length ? history[0].before : game.fen();
  const moves = history.map(uci_of).join(" ");
  const base = start === FEN.start ? "position startpos" : `position fen ${start}`;
  return moves ? `${base} moves ${moves}` : base;
}

// Moves from the board: the side to move's pieces, legal moves only, with a promotion choice.
function input_handler(event) {
  const { game } = current();
  if (event.type === INPUT_EVENT_TYPE.moveInputStarted) {
    if (!may_move()) return false;
    const moves = game.moves({ square: event.squareFrom, verbose: true });
    board.addLegalMovesMarkers?.(moves);
    return moves.length > 0;
  }
  if (event.type === INPUT_EVENT_TYPE.moveInputCanceled || event.type === INPUT_EVENT_TYPE.moveInputFinished) {
    board.removeLegalMovesMarkers?.();
    return;
  }
  if (event.type !== INPUT_EVENT_TYPE.validateMoveInput) return;
  const legal = game.moves({ square: event.squareFrom, verbose: true }).filter((m) => m.to === event.squareTo);
  if (legal.length === 0) return false;
  if (legal.some((m) => m.promotion)) {
    board.showPromotionDialog(event.squareTo, game.turn() === "w" ? COLOR.white : COLOR.black, (result) => {
      if (result?.piece) played({ from: event.squareFrom, to: event.squareTo, promotion: result.piece.charAt(1) });
      else board.setPosition(game.fen(), false);
    });
    return true;
  }
  played({ from: event.squareFrom, to: event.squareTo });
  return true;
}

function may_move() {
  if (mode === "play") return !play.thinking && !play.game.isGameOver() && play.game.turn() === play.human;
  return !analysis.game.isGameOver();
}

function played(move) {
  const { game } = current();
  game.move(move);
  board.setPosition(game.fen(), true);
  if (mode === "play") {
    show_play();
    engine_move();
  } else {
    analysis_changed();
  }
}

// ---- Play ------------------------------------------------------------------------------
function level_commands() {
  const level = $("play-level").value;
  if (level === "full") return ["setoption name UCI_LimitStrength value false"];
  return ["setoption name UCI_LimitStrength value true", `setoption name UCI_Elo value ${level}`];
}

async function engine_move() {
  const game = play.game;
  if (game.isGameOver() || game.turn() === play.human) return show_play();
  const token = ++play.token;
  play.thinking = true;
  show_play();
  const side = game.turn();
  const ply = game.history().length;
  let last = null;
  const line = await search(
    [...level_commands(), "setoption name MultiPV value 1", position_command(game), `go movetime ${think_ms}`],
    (l) => {
      const info = parse_info(l);
      if (info.score && info.pv) last = info;
    },
  );
  if (token !== play.token || mode !== "play") return;
  play.thinking = false;
  if (!line) return show_play();
  const move = line.split(/\s+/)[1];
  if (last) {
    play.evals[ply] = white_pawns(last.score, side);
    set_eval_bar(last.score, side);
  }
  if (move && move !== "0000") {
    game.move({ from: move.slice(0, 2), to: move.slice(2, 4), promotion: move[4] });
    board.setPosition(game.fen(), true);
  }
  show_play();
}

function new_game() {
  ++play.token;
  stop_search();
  play.thinking = false;
  play.game = new Chess();
  play.human = $("play-colour").value;
  play.evals = [];
  board.setOrientation(play.human === "w" ? COLOR.white : COLOR.black);
  board.setPosition(FEN.start, false);
  set_eval_bar({ kind: "cp", value: 0 }, "w");
  show_play();
  engine_move();
}

function take_back() {
  ++play.token;
  stop_search();
  play.thinking = false;
  const game = play.game;
  // Back to the last position where it was the person's turn.
  if (game.history().length > 0) game.undo();
  while (game.history().length > 0 && game.turn() !== play.human) game.undo();
  play.evals.length = Math.min(play.evals.length, game.history().length);
  board.setPosition(game.fen(), true);
  show_play();
  engine_move();
}

function game_result(game) {
  if (game.isCheckmate()) return game.turn() === "w" ? "0-1" : "1-0";
  if (game.isDraw() || game.isStalemate() || game.isThreefoldRepetition() || game.isInsufficientMaterial()) return "1/2-1/2";
  return "*";
}

function show_play() {
  const game = play.game;
  let status;
  if (game.isCheckmate()) status = `Checkmate: ${game.turn() === play.human ? "Morvane wins" : "you win"}.`;
  else if (game.isStalemate()) status = "Stalemate: a draw.";
  else if (game.isThreefoldRepetition()) status = "Threefold repetition: a draw.";
  else if (game.isInsufficientMaterial()) status = "Insufficient material: a draw.";
  else if (game.isDraw()) status = "Fifty moves without a capture or pawn move: a draw.";
  else if (play.thinking) status = "Morvane is thinking…";
  else status = game.turn() === play.human ? "Your move." : "";
  $("play-status").textContent = status;
  show_moves($("play-moves"), game);
  const level = $("play-level").value;
  const morvane = level === "full" ? "Morvane (full strength)" : `Morvane (level ${level})`;
  game.setHeader("Event", "Casual game");
  game.setHeader("Site", location.host || "local");
  game.setHeader("Date", new Date().toISOString().slice(0, 10).replaceAll("-", "."));
  game.setHeader("White", play.human === "w" ? "You" : morvane);
  game.setHeader("Black", play.human === "b" ? "You" : morvane);
  game.setHeader("Result", game_result(game));
  $("pgn").value = game.pgn();
  $("take-back").disabled = game.history().length === 0;
  draw_graph();
}

function show_moves(list, game) {
  const history = game.history();
  const start_number = Number(new Chess(history.length ? game.history({ verbose: true })[0].before : game.fen()).fen().split(" ")[5]);
  list.replaceChildren();
  list.start = start_number;
  for (let i = 0; i < history.length; i += 2) {
    const li = document.createElement("li");
    for (const san of history.slice(i, i + 2)) {
      const span = document.createElement("span");
      span.textContent = san;
      li.append(span);
    }
    list.append(li);
  }
  list.scrollTop = list.scrollHeight;
}

async function copy_pgn() {
  const text = $("pgn").value;
  try {
    await navigator.clipboard.writeText(text);
  } catch {
    $("pgn").select();
    document.execCommand("copy");
  }
  $("copy-pgn").textContent = "Copied";
  setTimeout(() => ($("copy-pgn").textContent = "Copy PGN"), 1500);
}

// ---- Analysis --------------------------------------------------------------------------
async function start_analysis() {
  const token = ++analysis.token;
  analysis.running = true;
  analysis.lines = [];
  show_analysis();
  const game = analysis.game;
  if (game.isGameOver()) {
    analysis.running = false;
    $("analyse-status").textContent = "The game is over in this position.";
    return show_analysis();
  }
  const side = game.turn();
  const ply = game.history().length;
  const fen = game.fen();
  const multipv = Number($("multipv").value);
  await search(
    ["setoption name UCI_LimitStrength value false", `setoption name MultiPV value ${multipv}`, position_command(game), "go infinite"],
    (line) => {
      if (token !== analysis.token) return;
      const info = parse_info(line);
      if (!info.pv || !info.score || info.nps === undefined) return;
      const k = (info.multipv ?? 1) - 1;
      analysis.lines[k] = { ...info, san: san_line(fen, info.pv), side };
      analysis.lines.length = Math.min(analysis.lines.length, multipv);
      if (k === 0) {
        analysis.evals[ply] = white_pawns(info.score, side);
        set_eval_bar(info.score, side);
        draw_graph();
      }
      show_lines();
    },
  );
  if (token === analysis.token) {
    analysis.running = false;
    show_analysis();
  }
}

function stop_analysis() {
  ++analysis.token;
  analysis.running = false;
  stop_search();
  show_analysis();
}

// A line in standard notation, numbered from the position's move number.
function san_line(fen, pv) {
  const game = new Chess(fen);
  const parts = [];
  for (const uci of pv) {
    let move;
    try {
      move = game.move({ from: uci.slice(0, 2), to: uci.slice(2, 4), promotion: uci[4] });
    } catch {
      break;
    }
    const number = Number(move.before.split(" ")[5]);
    if (move.color === "w") parts.push(`${number}.`);
    else if (parts.length === 0) parts.push(`${number}…`);
    parts.push(move.san);
  }
  return parts.join(" ");
}

function show_lines() {
  const list = $("lines");
  list.replaceChildren();
  for (const line of analysis.lines) {
    if (!line) continue;
    const li = document.createElement("li");
    const score = document.createElement("span");
    score.className = "score";
    score.textContent = score_text(line.score, line.side);
    const text = document.createElement("span");
    text.textContent = line.san;
    const meta = document.createElement("span");
    meta.className = "meta";
    meta.textContent = `depth ${line.depth}, ${(line.nps / 1000).toFixed(0)} kN/s`;
    li.append(score, text, meta);
    list.append(li);
  }
  const best = analysis.lines[0];
  if (best && analysis.running)
    $("analyse-status").textContent = `Analysing: depth ${best.depth}, ${(best.nodes / 1e6).toFixed(2)} M nodes, ${(best.nps / 1000).toFixed(0)} kN/s`;
}

function show_analysis() {
  $("analyse-start").disabled = analysis.running;
  $("analyse-stop").disabled = !analysis.running;
  $("analyse-back").disabled = analysis.game.history().length === 0;
  if (!analysis.running && analysis.lines.length === 0 && !analysis.game.isGameOver())
    $("analyse-status").textContent = "Play moves on the board or set a FEN, then Start.";
  else if (!analysis.running && analysis.lines.length) $("analyse-status").textContent = "Stopped.";
  $("fen").value = analysis.game.fen();
  show_moves($("analyse-moves"), analysis.game);
  show_lines();
  draw_graph();
}

// The position changed: a running analysis goes on with the new one.
function analysis_changed() {
  analysis.lines = [];
  if (analysis.running) start_analysis();
  show_analysis();
}

function set_analysis_game(game) {
  analysis.game = game;
  analysis.evals = [];
  board.setPosition(game.fen(), false);
  analysis_changed();
}

function set_fen() {
  const text = $("fen").value.trim();
  let game;
  try {
    game = new Chess(text);
  } catch (error) {
    $("analyse-status").textContent = `Not a position: ${error.message}`;
    return;
  }
  set_analysis_game(game);
}

// ---- Evaluation bar and graph -------------------------------------------------------------
function set_eval_bar(score, side) {
  const pawns = white_pawns(score, side);
  // White's share of the bar: even at 0, nearly all at ±6 pawns and beyond.
  const share = 1 / (1 + Math.exp(-pawns / 1.8));
  $("eval-fill").style.height = `${(share * 100).toFixed(1)}%`;
  // The figure sits at the leading side's end of the bar, in that side's colours.
  const text = $("eval-text");
  text.textContent = score_text(score, side);
  text.classList.toggle("black-ahead", share < 0.5);
}

function draw_graph() {
  const canvas = $("graph");
  const width = canvas.clientWidth || 300;
  const height = 120;
  const ratio = window.devicePixelRatio || 1;
  canvas.width = width * ratio;
  canvas.height = height * ratio;
  const g = canvas.getContext("2d");
  g.scale(ratio, ratio);
  g.fillStyle = "#333";
  g.fillRect(0, 0, width, height);
  const { evals, game } = current();
  const plies = Math.max(game.history().length, evals.length, 10);
  const clamp = (p) => Math.max(-6, Math.min(6, p));
  const x = (i) => (i / plies) * (width - 16) + 8;
  const y = (p) => height / 2 - (clamp(p) / 6) * (height / 2 - 4);
  const points = [];
  evals.forEach((p, i) => p !== undefined && points.push([x(i), y(p)]));
  if (points.length) {
    // White's side of the zero line light, Black's dark: the area between it and the curve.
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
    g.lineWidth = 1;
    g.fillStyle = "#7fc29b";
    for (const [px, py] of points) g.fillRect(px - 2, py - 2, 4, 4);
  }
  g.strokeStyle = "#888";
  g.beginPath();
  g.moveTo(0, height / 2);
  g.lineTo(width, height / 2);
  g.stroke();
  g.strokeStyle = "#d9534f";
  g.beginPath();
  g.moveTo(x(game.history().length), 0);
  g.lineTo(x(game.history().length), height);
  g.stroke();
}

// ---- Tabs and controls -----------------------------------------------------------------
function switch_mode(next) {
  if (next === mode) return;
  ++play.token;
  ++analysis.token;
  analysis.running = false;
  play.thinking = false;
  stop_search();
  mode = next;
  $("tab-play").setAttribute("aria-selected", String(mode === "play"));
  $("tab-analyse").setAttribute("aria-selected", String(mode === "analyse"));
  $("tab-review").setAttribute("aria-selected", String(mode === "review"));
  $("play-panel").hidden = mode !== "play";
  $("analyse-panel").hidden = mode !== "analyse";
  // The review has its own board and engine: it goes on while the other tabs are used.
  document.querySelector("main").hidden = mode === "review";
  $("review-view").hidden = mode !== "review";
  if (mode === "review") return;
  board.setOrientation(mode === "play" && play.human === "b" ? COLOR.black : COLOR.white);
  board.setPosition(current().game.fen(), false);
  if (mode === "play") {
    show_play();
    engine_move();
  } else show_analysis();
}

for (const elo of levels) $("play-level").append(new Option(`level ${elo}`, String(elo)));
$("play-level").append(new Option("full strength", "full"));
$("play-level").value = "1200";
$("tab-play").onclick = () => switch_mode("play");
$("tab-analyse").onclick = () => switch_mode("analyse");
$("tab-review").onclick = () => switch_mode("review");
const review = mount_review($("review-view"), { create_engine: createEngine, assets_url: "./vendor/cm-chessboard/assets/" });
$("review-this-game").onclick = () => {
  review.open_pgn(play.game.pgn());
  switch_mode("review");
};
$("new-game").onclick = new_game;
$("take-back").onclick = take_back;
$("play-colour").onchange = new_game;
$("play-level").onchange = show_play;
$("copy-pgn").onclick = copy_pgn;
$("analyse-game").onclick = () => {
  const game = new Chess();
  for (const move of play.game.history({ verbose: true })) game.move(uci_of(move).length > 4 ? { from: move.from, to: move.to, promotion: move.promotion } : { from: move.from, to: move.to });
  analysis.evals = play.evals.slice();
  switch_mode("analyse");
  analysis.game = game;
  board.setPosition(game.fen(), false);
  show_analysis();
};
$("set-fen").onclick = set_fen;
$("fen").onkeydown = (e) => e.key === "Enter" && set_fen();
$("start-position").onclick = () => set_analysis_game(new Chess());
$("analyse-start").onclick = start_analysis;
$("analyse-stop").onclick = stop_analysis;
$("multipv").onchange = () => analysis.running && start_analysis();
$("analyse-back").onclick = () => {
  analysis.game.undo();
  board.setPosition(analysis.game.fen(), true);
  analysis_changed();
};
window.addEventListener("resize", draw_graph);

board.enableMoveInput(input_handler);
show_play();
draw_graph();
await start_engine();
engine_move();

// For the page's own tests and the curious: the games and the engine.
window.morvane_page = { play, analysis, engine, switch_mode, review };
