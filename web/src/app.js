// The page: play Morvane at a level, analyse a position with it, keep the games. This file
// wires the parts together: the engine (engine.js), the games (game.js), the board
// (board_view.js), the two tabs (play.js, analyse.js), the kept games (games_view.js), the
// game review (review/view.js, with its own board and engine).
import { createEngine } from "morvane";
import { open_engine } from "./engine.js";
import { create_board, show as show_board, set_orientation, show_arrows, clear_arrows } from "./board_view.js";
import { render_moves } from "./move_list.js";
import { set_eval_bar, draw_graph, score_text } from "./eval_view.js";
import { add_move, new_game, current_line, game_pgn, game_from_json, game_to_json, main_line, path_to, rules_result } from "./game.js";
import { TIME_CONTROLS, clock_text, time_left } from "./clock.js";
import { load_settings, save_settings, list_games, keep_game } from "./storage.js";
import { set_sounds } from "./sounds.js";
import { create_play } from "./play.js";
import { create_analysis } from "./analyse.js";
import { render_games } from "./games_view.js";
import { download_pgn } from "./download.js";
import { mount_review } from "./review/view.js";

import "cm-chessboard/assets/chessboard.css";
import "cm-chessboard/assets/extensions/markers/markers.css";
import "cm-chessboard/assets/extensions/arrows/arrows.css";
import "cm-chessboard/assets/extensions/promotion-dialog/promotion-dialog.css";
import "./style.css";
import "./review/review.css";

const $ = (id) => document.getElementById(id);

const ctx = {
  engine: undefined, // set once the engine is ready
  engine_error: null,
  settings: { colour: "w", level: "1200", tc: "none", delay: "500", multipv: "3", theme: "system", sound: true, ...load_settings() },
  show: () => render(),
  show_analysis_lines: () => render_lines(),
  games_changed: () => render_games_tab(),
  fen_box_text: () => $("fen").value,
  fen_box_pending: () => $("fen").value.trim() !== analysis.analysis.game.current.fen && $("fen").dataset.edited === "true",
};
let mode = "play";
const play = create_play(ctx);
const analysis = create_analysis(ctx);

const tab = () => (mode === "analyse" ? analysis : play);
const tab_state = () => (mode === "analyse" ? analysis.analysis : play.play);

const board = create_board($("board"), {
  fen: play.play.game.current.fen,
  may_move: () => (mode === "analyse" ? analysis.may_move() : mode === "play" && play.may_move()),
  on_move: (move) => {
    const taken = mode === "analyse" ? analysis.human_move(move) : play.human_move(move);
    // A move not taken leaves the board as the game is.
    if (!taken) show_board(board, tab_state().game.current.fen, tab_state().game.current.move);
  },
});

// ---- Rendering ---------------------------------------------------------------------------
function render() {
  const state = tab_state();
  if (mode === "play" || mode === "analyse") {
    const node = state.game.current;
    if (board.fen !== node.fen || board.last?.uci !== node.move?.uci) show_board(board, node.fen, node.move);
    set_orientation(board, state.orientation);
    render_arrows();
    render_eval(state.game, node, state.orientation);
    draw_graph($("graph"), current_line(state.game), node);
    const at_start = !node.parent;
    const at_end = !node.children.length;
    $("nav-first").disabled = $("nav-back").disabled = at_start;
    $("nav-forward").disabled = $("nav-last").disabled = at_end;
  }
  if (mode === "play") render_play();
  if (mode === "analyse") render_analysis();
  render_players();
}

function render_eval(game, node, orientation) {
  const bar = $("eval-bar");
  const r = rules_result(node);
  if (r) {
    const share = r.result === "1-0" ? 1 : r.result === "0-1" ? 0 : 0.5;
    return set_eval_bar(bar, null, { orientation, share, text: r.result === "1/2-1/2" ? "½" : r.result });
  }
  // The position's own evaluation, or the one of the position just before it (the search
  // that chose the move shown); nothing older.
  const ev = node.eval ?? (node.parent?.eval && node.parent.children[0] === node ? node.parent.eval : null);
  set_eval_bar(bar, ev, { orientation });
}

function render_arrows() {
  if (mode === "play" && play.play.hint && play.play.game.current === play.last_node()) return show_arrows(board, [play.play.hint], "hint");
  const best = analysis.analysis.lines[0];
  if (mode === "analyse" && best?.pv?.length) return show_arrows(board, best.pv.slice(0, 3), "best");
  clear_arrows(board);
}

function render_play() {
  const p = play.play;
  $("play-status").textContent = play.status();
  render_moves($("play-moves"), p.game, (node) => {
    p.game.current = node;
    render();
  });
  $("pgn").value = game_pgn(p.game);
  const over = p.game.result !== "*";
  const has_move = p.game.root.children.length > 0;
  $("take-back").disabled = !ctx.engine || !has_move;
  $("resign").disabled = !ctx.engine || over || !has_move;
  $("offer-draw").disabled = !play.may_move() || !has_move;
  $("hint").disabled = !play.may_move();
  render_players();
}

function render_players() {
  const p = play.play;
  const bottom = p.orientation;
  const top = bottom === "w" ? "b" : "w";
  const show_clock = mode === "play" && p.clock;
  for (const [id, side] of [["player-top", top], ["player-bottom", bottom]]) {
    const el = $(id);
    el.hidden = mode !== "play";
    // No names before a game has started (as when the engine could not start).
    const name = side === "w" ? p.game.headers.White : p.game.headers.Black;
    el.querySelector(".name").textContent = `${side === "w" ? "White" : "Black"}${name ? `: ${name}` : ""}`;
    const clock = el.querySelector(".clock");
    clock.hidden = !show_clock;
    if (show_clock) {
      const left = time_left(p.clock, side);
      clock.textContent = clock_text(left);
      clock.dataset.ms = String(Math.max(0, Math.round(left)));
      clock.classList.toggle("running", p.clock.running === side);
      clock.classList.toggle("low", left < 20000);
      clock.setAttribute("aria-label", `${side === "w" ? "White" : "Black"}'s clock`);
    }
  }
}

function render_analysis() {
  const a = analysis.analysis;
  const box = $("fen");
  if (document.activeElement !== box || box.dataset.edited !== "true") {
    box.value = a.game.current.fen;
    box.dataset.edited = "false";
  }
  box.setAttribute("aria-invalid", String(Boolean(a.fen_error)));
  $("analyse-status").textContent = analysis.status();
  $("analyse-start").disabled = a.running || !ctx.engine;
  $("analyse-stop").disabled = !a.running;
  $("analyse-delete").disabled = !a.game.current.parent;
  render_lines();
  render_moves($("analyse-moves"), a.game, (node) => analysis.go_to(node));
}

function render_lines() {
  const a = analysis.analysis;
  const list = $("lines");
  list.replaceChildren();
  for (const line of a.lines) {
    if (!line) continue;
    const li = document.createElement("li");
    const score = document.createElement("span");
    score.className = "score";
    score.textContent = score_text({ score: line.score, side: line.side });
    const text = document.createElement("span");
    text.textContent = san_line(a.game.current.fen, line.pv);
    const meta = document.createElement("span");
    meta.className = "meta";
    // Each line's own depth: lines deepen at their own pace.
    meta.textContent = `depth ${line.depth}`;
    li.dataset.depth = String(line.depth);
    li.append(score, text, meta);
    list.append(li);
  }
  if (mode === "analyse") {
    $("analyse-status").textContent = analysis.status();
    render_arrows();
    render_eval(a.game, a.game.current, a.orientation);
    draw_graph($("graph"), current_line(a.game), a.game.current);
  }
}

// A line in standard notation, numbered from the position's move number.
function san_line(fen, pv) {
  const parts = [];
  let node = { fen, children: [] };
  for (const uci of pv) {
    const next = add_move(node, uci);
    if (!next) break;
    const number = Number(node.fen.split(" ")[5]);
    if (next.move.color === "w") parts.push(`${number}.`);
    else if (parts.length === 0) parts.push(`${number}…`);
    parts.push(next.move.san);
    node = next;
  }
  return parts.join(" ");
}

function render_games_tab() {
  render_games($("games"), $("games-status"), {
    open: (entry) => {
      switch_mode("analyse");
      analysis.set_game(game_from_json(entry.game));
    },
    review: (entry) => {
      // The review view listens for this and shows the game in the Review tab.
      document.dispatchEvent(new CustomEvent("morvane:review", { detail: { game: game_from_json(entry.game), entry } }));
      if (!$("tab-review").hidden) switch_mode("review");
    },
  });
}

// ---- Tabs, navigation, settings --------------------------------------------------------
function switch_mode(next) {
  if (next === mode) return;
  if (mode === "analyse") analysis.stop();
  if (mode === "play") play.cancel();
  mode = next;
  for (const name of ["play", "analyse", "games", "review"]) {
    $(`tab-${name}`).setAttribute("aria-selected", String(mode === name));
    $(`${name}-panel`).hidden = mode !== name;
  }
  document.body.dataset.mode = mode;
  if (mode === "games") render_games_tab();
  render();
  if (mode === "play") play.engine_turn();
}

function step(where) {
  if (mode !== "play" && mode !== "analyse") return;
  const game = tab_state().game;
  const node = game.current;
  const target = {
    first: game.root,
    back: node.parent ?? node,
    forward: node.children[0] ?? node,
    last: mode === "play" ? main_line(game).at(-1) : current_line(game).at(-1),
  }[where];
  if (target === node) return;
  if (mode === "analyse") analysis.go_to(target);
  else {
    game.current = target;
    render();
  }
}

function flip() {
  const state = tab_state();
  state.orientation = state.orientation === "w" ? "b" : "w";
  if (mode === "play") play.save();
  render();
}

function apply_theme() {
  const theme = ctx.settings.theme;
  if (theme === "system") delete document.documentElement.dataset.theme;
  else document.documentElement.dataset.theme = theme;
}

function setting(name, value) {
  ctx.settings[name] = value;
  save_settings(ctx.settings);
}

function fill_levels(min = 400, max = 1850) {
  const select = $("play-level");
  select.replaceChildren();
  const levels = [];
  for (let e = min; e < max; e += 100) levels.push(e);
  levels.push(max);
  for (const elo of levels) select.append(new Option(`level ${elo}`, String(elo)));
  select.append(new Option("full strength", "full"));
  const saved = ctx.settings.level;
  select.value = saved === "full" ? "full" : String(levels.reduce((best, e) => (Math.abs(e - saved) < Math.abs(best - saved) ? e : best), levels[0]));
  ctx.settings.level = select.value;
}

for (const tc of TIME_CONTROLS) $("play-tc").append(new Option(tc.label ?? tc.id, tc.id));
for (const [id, key] of [["play-colour", "colour"], ["play-tc", "tc"], ["play-delay", "delay"], ["multipv", "multipv"], ["theme", "theme"]]) {
  $(id).value = String(ctx.settings[key]);
  $(id).onchange = () => {
    setting(key, $(id).value);
    if (key === "theme") apply_theme();
    if (key === "multipv" && analysis.analysis.running) analysis.start();
    if (key === "colour" || key === "tc") play.start_game();
  };
}
$("play-level").onchange = () => {
  setting("level", $("play-level").value);
  if (play.play.game.root.children.length && play.play.game.result === "*") {
    $("play-note").textContent = "The new level applies from the next game.";
    setTimeout(() => ($("play-note").textContent = ""), 4000);
  }
};
$("sound").checked = ctx.settings.sound !== false;
set_sounds($("sound").checked);
$("sound").onchange = () => {
  setting("sound", $("sound").checked);
  set_sounds($("sound").checked);
};
apply_theme();

$("tab-play").onclick = () => switch_mode("play");
$("tab-analyse").onclick = () => switch_mode("analyse");
$("tab-games").onclick = () => switch_mode("games");
$("tab-review").onclick = () => switch_mode("review");
// The review has its own worker, so that a review goes on while the person plays or
// analyses. It is made the first time it is wanted: a visit that never reviews starts one
// engine, not two.
let review_view = null;
const review = () => (review_view ??= mount_review($("review-panel"), { create_engine: createEngine, assets_url: "./vendor/cm-chessboard/assets/", keep: keep_reviewed }));
// A reviewed game goes into the page's list of games, with the id of its kept review, so that
// its Review button shows the marks again without searching.
function keep_reviewed({ pgn, name, id, game }) {
  // A game already listed (the game just played, a kept game reviewed again) gets its review
  // rather than a second row.
  const ucis = game.moves.map((m) => m.uci).join(" ");
  const same = (entry) => entry.review_id === id || (!entry.review_id && entry.white === game.tags.White && entry.black === game.tags.Black && main_ucis(entry) === ucis);
  const old = list_games().find(same);
  let tree = new_game(game.start_fen, game.tags);
  let node = tree.root;
  for (const m of game.moves) node = node && add_move(node, m.uci);
  if (!node) return;
  tree.result = game.result ?? "*";
  keep_game({
    id: old?.id ?? `review-${Date.now()}`,
    date: old?.date ?? new Date().toISOString(),
    white: game.tags.White ?? "?",
    black: game.tags.Black ?? "?",
    result: game.result ?? game.tags.Result ?? "*",
    termination: old?.termination ?? "reviewed",
    pgn,
    game: old?.game ?? game_to_json(tree),
    review_id: id,
    review_name: name,
  });
  if (mode === "games") render_games_tab();
}

function main_ucis(entry) {
  const ucis = [];
  for (let node = game_from_json(entry.game).root; node.children[0]; node = node.children[0]) ucis.push(node.children[0].move.uci);
  return ucis.join(" ");
}
$("tab-review").hidden = false;
$("tab-review").addEventListener("click", review);
document.addEventListener("morvane:review", (e) => {
  const entry = e.detail.entry;
  if (!(entry?.review_id && review().open_kept(entry.review_id))) review().open_pgn(entry?.pgn ?? game_pgn(e.detail.game));
});
$("review-this-game").onclick = () => {
  review().open_pgn(game_pgn(play.play.game));
  switch_mode("review");
};
$("new-game").onclick = () => play.start_game();
$("take-back").onclick = () => play.take_back();
$("resign").onclick = () => play.resign();
$("offer-draw").onclick = () => play.offer_draw();
$("hint").onclick = () => play.hint();
$("copy-pgn").onclick = copy_pgn;
$("download-pgn").onclick = () => download_pgn(game_pgn(play.play.game), play.play.game.headers);
$("analyse-game").onclick = () => {
  const copy = game_from_json(game_to_json(play.play.game));
  switch_mode("analyse");
  analysis.analysis.orientation = play.play.orientation;
  analysis.set_game(copy);
};
$("play-from-here").onclick = () => {
  const fen = analysis.analysis.game.current.fen;
  if (rules_result(analysis.analysis.game.current)) return;
  switch_mode("play");
  play.start_game(fen);
};
$("set-fen").onclick = () => analysis.set_fen($("fen").value);
$("fen").addEventListener("input", () => ($("fen").dataset.edited = "true"));
$("fen").addEventListener("keydown", (e) => {
  if (e.key === "Enter") {
    e.preventDefault();
    analysis.set_fen($("fen").value);
  }
});
$("start-position").onclick = () => analysis.new_position();
$("analyse-start").onclick = () => analysis.start();
$("analyse-stop").onclick = () => analysis.stop();
$("analyse-delete").onclick = () => analysis.delete_move();
$("nav-first").onclick = () => step("first");
$("nav-back").onclick = () => step("back");
$("nav-forward").onclick = () => step("forward");
$("nav-last").onclick = () => step("last");
$("flip").onclick = flip;

// ←, →, Home and End step through the game, except where the keys have their own work
// (a text box, a list, the board's own keyboard moves).
document.addEventListener("keydown", (e) => {
  if (e.altKey || e.ctrlKey || e.metaKey) return;
  const t = e.target;
  if (t instanceof HTMLInputElement || t instanceof HTMLSelectElement || t instanceof HTMLTextAreaElement) return;
  if (t instanceof Element && t.closest("#board")) return;
  const where = { ArrowLeft: "back", ArrowRight: "forward", Home: "first", End: "last" }[e.key];
  if (!where) return;
  e.preventDefault();
  step(where);
});
window.addEventListener("resize", () => render());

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

// ---- Start -------------------------------------------------------------------------------
fill_levels();
const restored = play.restore();
render();
setInterval(() => {
  play.tick();
  if (mode === "play" && play.play.clock) render_players();
}, 100);

try {
  const engine = await open_engine({
    on_exit: () => {
      ctx.engine = null;
      ctx.engine_error = "the engine has ended";
      $("engine-state").textContent = "The engine has ended.";
      render();
    },
  });
  ctx.engine = engine;
  const elo = engine.options.UCI_Elo;
  if (elo?.min && elo?.max) fill_levels(elo.min, elo.max);
  $("engine-state").textContent = "Morvane ready (WebAssembly, in a worker)";
  document.body.dataset.engine = "ready";
  if (!restored) play.start_game();
  else {
    render();
    play.engine_turn();
  }
} catch (error) {
  ctx.engine = null;
  ctx.engine_error = error.message;
  document.body.dataset.engine = "failed";
  $("engine-state").textContent = `The engine could not start: ${error.message}. The page's files are incomplete; the site needs all of them, morvane.wasm included.`;
  render();
}

// Works offline after one visit, and a new build replaces the cached one.
if ("serviceWorker" in navigator && location.protocol.startsWith("http")) navigator.serviceWorker.register("./sw.js").catch(() => {});

// For the page's own tests and the curious.
window.morvane_page = { ctx, board, controllers: { play, analysis }, play: play.play, analysis: analysis.analysis, get review() { return review(); }, switch_mode, path_to, get mode() { return mode; } };
