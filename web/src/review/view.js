// The game review in the page: load a game (PGN pasted, opened, dropped, or handed over by
// the page), review it with the engine, and show the marks, the accuracy, the graph and the
// better moves; export the reviewed game.
//
//   const review = mount_review(root, { create_engine, assets_url, keep });
//   review.open_pgn(text)   a PGN from the page (the game just played, a kept game)
//
// create_engine() resolves with an engine of the package (with search()); the review has its
// own, so that playing and analysing go on while it runs. Reviewed games are kept in storage
// (localStorage by default) to open again without searching; keep({ pgn, name, id, game }),
// when given, is called with each reviewed game too (its reviewed PGN, the id of its kept
// review, the game read), for the page's own list of games; open_kept(id) shows it again.
import { Chessboard, FEN } from "cm-chessboard/src/Chessboard.js";
import { Markers, MARKER_TYPE } from "cm-chessboard/src/extensions/markers/Markers.js";
import { Arrows, ARROW_TYPE } from "cm-chessboard/src/extensions/arrows/Arrows.js";
import { read_pgn, write_pgn, error_text, main_line_fens } from "./pgn.js";
import { judge_game, MARKS } from "./judge.js";
import { review_game, REVIEW_NODES } from "./runner.js";
import { reviewed_pgn, line_nodes, eval_text } from "./export.js";
import { kept_reviews, keep_review, forget_review } from "./kept.js";

const WORDS = { inaccuracy: "Inaccuracy", mistake: "Mistake", blunder: "Blunder" };

const TEMPLATE = `
<div class="review-load">
  <label for="review-pgn">PGN</label>
  <textarea id="review-pgn" rows="4" spellcheck="false" placeholder="Paste a PGN here, open a file or drop one on this view"></textarea>
  <div class="review-row">
    <button id="review-read" type="button">Read PGN</button>
    <label class="review-file">Open a file… <input id="review-file" type="file" accept=".pgn,.txt,application/x-chess-pgn,text/plain"></label>
    <select id="review-choice" aria-label="Game of the file" hidden></select>
  </div>
  <div class="review-row">
    <select id="review-kept" aria-label="Reviews kept in this browser"></select>
    <button id="review-forget" type="button" disabled>Forget this review</button>
  </div>
  <p id="review-error" class="review-error" role="alert" hidden></p>
</div>
<div class="review-row">
  <button id="review-start" type="button" disabled>Review</button>
  <progress id="review-progress" max="1" value="0" aria-label="Review progress"></progress>
  <button id="review-cancel" type="button" disabled>Cancel</button>
  <span id="review-status" class="review-status" role="status"></span>
</div>
<div class="review-main">
  <div class="review-board-area">
    <div id="review-board" class="review-board"></div>
    <div class="review-row review-nav">
      <button id="review-first" type="button" aria-label="First position">«</button>
      <button id="review-back" type="button" aria-label="Previous move">‹</button>
      <button id="review-forward" type="button" aria-label="Next move">›</button>
      <button id="review-last" type="button" aria-label="Last position">»</button>
    </div>
    <p id="review-move" class="review-move" aria-live="polite"></p>
  </div>
  <div class="review-side">
    <table class="review-summary">
      <thead><tr><th></th><th>Accuracy</th><th title="inaccuracies">?!</th><th title="mistakes">?</th><th title="blunders">??</th><th></th></tr></thead>
      <tbody>
        <tr><th id="review-white-name">White</th><td id="review-white-accuracy">–</td><td id="review-white-inaccuracy">0</td><td id="review-white-mistake">0</td><td id="review-white-blunder">0</td>
          <td><button id="review-white-next" type="button">Next mistake</button></td></tr>
        <tr><th id="review-black-name">Black</th><td id="review-black-accuracy">–</td><td id="review-black-inaccuracy">0</td><td id="review-black-mistake">0</td><td id="review-black-blunder">0</td>
          <td><button id="review-black-next" type="button">Next mistake</button></td></tr>
      </tbody>
    </table>
    <svg id="review-graph" class="review-graph" viewBox="0 0 600 120" preserveAspectRatio="none" role="img" aria-label="White's expected score after each move"></svg>
    <ol id="review-moves" class="review-moves"></ol>
    <div class="review-row">
      <button id="review-copy" type="button" disabled>Copy PGN</button>
      <button id="review-download" type="button" disabled>Download PGN</button>
    </div>
  </div>
</div>
<p class="review-note">The marks and accuracy come from Morvane's own estimate of its chances to win, draw and
lose (the expected score is W + D/2 for the side that moved), not from centipawns: a fall of 5, 10
and 15 points out of 100 is an inaccuracy (?!), a mistake (?) and a blunder (??). The thresholds and
the accuracy formulas are the large open chess site's public ones. Every position gets the same
${REVIEW_NODES.toLocaleString("en")} nodes at full strength, so a review says the same on every machine.</p>`;

export function mount_review(root, { create_engine, assets_url, keep = null, nodes = REVIEW_NODES, storage = local_storage() }) {
  root.classList.add("review");
  root.innerHTML = TEMPLATE;
  const $ = (id) => root.querySelector(`#review-${id}`);
  const board = new Chessboard($("board"), {
    position: FEN.start,
    assetsUrl: assets_url,
    style: { pieces: { file: "pieces/standard.svg" }, animationDuration: 150 },
    extensions: [{ class: Markers, props: { autoMarkers: null } }, { class: Arrows }],
  });

  const state = {
    games: [], // read from the last PGN
    game: null,
    ucis: [],
    fens: [],
    verdicts: [],
    judgement: null,
    ply: 0, // the position shown: 0 is the start, i + 1 the one after move i
    running: null, // the AbortController of the review under way
    engine: null,
    reviewed: false,
    nodes, // a page's test may lower it
  };

  function show_error(text) {
    $("error").hidden = !text;
    $("error").textContent = text ?? "";
  }

  // ---- Loading -------------------------------------------------------------------------
  function open_pgn(text) {
    const { games, errors } = read_pgn(text);
    const usable = games.filter((g) => g.moves.length || !g.error);
    show_error(errors.length ? `This PGN could not be read whole: ${errors.map(error_text).join("; ")}.` +
      (usable.length ? " What was read before is kept." : "") : null);
    state.games = usable;
    const choice = $("choice");
    choice.hidden = usable.length < 2;
    choice.replaceChildren(...usable.map((g, i) => new Option(game_name(g, i), String(i))));
    if (usable.length) choose(0);
    return { games: usable.length, errors };
  }

  function game_name(g, i) {
    const who = `${g.tags.White ?? "?"} – ${g.tags.Black ?? "?"}`;
    return `${i + 1}. ${who}${g.tags.Event && g.tags.Event !== "?" ? `, ${g.tags.Event}` : ""} (${Math.ceil(g.moves.length / 2)} moves${g.error ? ", cut short" : ""})`;
  }

  function choose(i) {
    cancel();
    const g = state.games[i];
    state.game = g;
    state.ucis = g.moves.map((m) => m.uci);
    state.fens = main_line_fens(g);
    state.verdicts = state.fens.map(() => null);
    state.judgement = judge_game(state.verdicts, state.ucis, white_first());
    state.reviewed = false;
    $("start").textContent = "Review";
    export_buttons();
    $("choice").value = String(i);
    $("white-name").textContent = g.tags.White && g.tags.White !== "?" ? g.tags.White : "White";
    $("black-name").textContent = g.tags.Black && g.tags.Black !== "?" ? g.tags.Black : "Black";
    $("start").disabled = !g.moves.length;
    $("status").textContent = g.moves.length ? `${Math.ceil(g.moves.length / 2)} moves, not reviewed yet` : "this game has no moves";
    $("progress").value = 0;
    go(state.fens.length - 1);
  }

  // ---- Kept reviews --------------------------------------------------------------------
  function game_id(g) {
    return JSON.stringify([g.tags.White, g.tags.Black, g.tags.Date, g.start_fen, g.moves.map((m) => m.uci).join(" ")]);
  }

  function show_kept(selected = "") {
    const list = kept_reviews(storage);
    const kept = $("kept");
    kept.replaceChildren(new Option(list.length ? `Kept reviews (${list.length})…` : "No kept reviews yet", ""),
      ...list.map((k) => new Option(`${k.name} – ${k.when.slice(0, 10)}`, k.id)));
    kept.disabled = !list.length;
    kept.value = list.some((k) => k.id === selected) ? selected : "";
    $("forget").disabled = !kept.value;
  }

  function open_kept(id) {
    const k = kept_reviews(storage).find((r) => r.id === id);
    if (!k) return false;
    const { games } = read_pgn(k.pgn);
    if (!games.length || games[0].moves.length + 1 !== k.verdicts.length) return false;
    state.games = games;
    $("choice").hidden = true;
    show_error(null);
    choose(0);
    state.verdicts = k.verdicts;
    state.review_nodes = k.nodes;
    state.reviewed = true;
    $("status").textContent = `a kept review of ${k.when.slice(0, 10)}`;
    $("start").textContent = "Review again";
    export_buttons();
    update();
    $("kept").value = id;
    $("forget").disabled = false;
    return true;
  }

  $("kept").addEventListener("change", () => ($("kept").value ? open_kept($("kept").value) : ($("forget").disabled = true)));
  $("forget").addEventListener("click", () => {
    forget_review(storage, $("kept").value);
    show_kept();
  });
  show_kept();

  function white_first() {
    return state.fens[0]?.split(" ")[1] !== "b";
  }

  $("read").addEventListener("click", () => open_pgn($("pgn").value));
  $("choice").addEventListener("change", () => choose(Number($("choice").value)));
  $("file").addEventListener("change", async () => {
    const file = $("file").files[0];
    if (file) open_file(file);
  });
  async function open_file(file) {
    const text = await file.text();
    $("pgn").value = text;
    open_pgn(text);
  }
  root.addEventListener("dragover", (e) => {
    e.preventDefault();
    root.classList.add("review-dropping");
  });
  root.addEventListener("dragleave", () => root.classList.remove("review-dropping"));
  root.addEventListener("drop", (e) => {
    e.preventDefault();
    root.classList.remove("review-dropping");
    const file = e.dataTransfer?.files?.[0];
    if (file) open_file(file);
    else if (e.dataTransfer?.getData("text/plain")) {
      $("pgn").value = e.dataTransfer.getData("text/plain");
      open_pgn($("pgn").value);
    }
  });

  // ---- Reviewing -----------------------------------------------------------------------
  async function start() {
    if (!state.game || state.running) return;
    const controller = new AbortController();
    state.running = controller;
    const game = state.game;
    state.verdicts = state.fens.map(() => null);
    state.reviewed = false;
    state.review_nodes = state.nodes;
    $("start").disabled = true;
    $("cancel").disabled = false;
    export_buttons();
    const total = state.fens.length;
    let done = 0;
    $("progress").max = total;
    $("progress").value = 0;
    $("status").textContent = "starting the engine…";
    try {
      state.engine ??= await create_engine();
      const t0 = performance.now();
      for await (const { index, verdict } of review_game(state.engine, state.fens[0], state.ucis, { nodes: state.nodes, signal: controller.signal })) {
        if (state.game !== game) break;
        state.verdicts[index] = verdict;
        $("progress").value = ++done;
        $("status").textContent = `reviewing: ${done} of ${total} positions`;
        update();
      }
      if (!controller.signal.aborted && state.game === game) {
        state.reviewed = true;
        const seconds = ((performance.now() - t0) / 1000).toFixed(1);
        $("status").textContent = `reviewed: ${total} positions in ${seconds} s`;
        update();
        const name = game_name(game, state.games.indexOf(game)).replace(/^\d+\. /, "");
        keep_review(storage, { id: game_id(game), name, pgn: write_pgn(game), verdicts: state.verdicts, nodes: state.nodes });
        show_kept(game_id(game));
        keep?.({ pgn: export_text(), name, id: game_id(game), game });
      } else if (state.game === game) {
        $("status").textContent = `cancelled after ${done} of ${total} positions`;
      }
    } catch (error) {
      show_error(`The review stopped: ${error.message}`);
      $("status").textContent = "";
    } finally {
      if (state.running === controller) state.running = null;
      $("start").disabled = !state.game?.moves.length;
      $("start").textContent = state.reviewed ? "Review again" : "Review";
      $("cancel").disabled = true;
      export_buttons();
    }
  }

  function cancel() {
    state.running?.abort();
  }

  $("start").addEventListener("click", start);
  $("cancel").addEventListener("click", cancel);

  // ---- Showing -------------------------------------------------------------------------
  function update() {
    state.judgement = judge_game(state.verdicts, state.ucis, white_first());
    for (const side of ["white", "black"]) {
      const s = state.judgement[side];
      $(`${side}-accuracy`).textContent = s.accuracy === null ? "–" : `${s.accuracy.toFixed(1)}%`;
      for (const mark of Object.keys(MARKS)) $(`${side}-${mark}`).textContent = String(s[mark]);
    }
    draw_moves();
    draw_graph();
    show_move();
  }

  function move_label(i) {
    const fen = state.fens[i];
    const [, side, , , , number] = fen.split(" ");
    return side === "w" ? `${number}.` : `${number}…`;
  }

  function draw_moves() {
    const list = $("moves");
    const items = state.game.moves.map((m, i) => {
      const j = state.judgement.moves[i];
      const li = document.createElement("li");
      const white = state.fens[i].split(" ")[1] === "w";
      if (white || i === 0) {
        const n = document.createElement("span");
        n.className = "review-number";
        n.textContent = move_label(i);
        li.append(n);
      }
      const b = document.createElement("button");
      b.type = "button";
      b.dataset.ply = String(i + 1);
      b.className = `review-san${j?.mark ? ` mark-${j.mark}` : ""}${state.ply === i + 1 ? " current" : ""}`;
      b.textContent = m.san + (j?.mark ? MARKS[j.mark].symbol : "");
      b.setAttribute("aria-label", `${move_label(i)} ${m.san}${j?.mark ? `, ${j.mark}` : ""}`);
      li.append(b);
      li.className = white ? "white" : "black";
      return li;
    });
    // Drawn anew, the list would lose the keyboard's focus, and with it the arrow keys.
    const focused = list.contains(document.activeElement);
    list.replaceChildren(...items);
    if (focused) list.querySelector(".current")?.focus({ preventScroll: true });
    list.querySelector(".current")?.scrollIntoView({ block: "nearest" });
  }

  $("moves").addEventListener("click", (e) => {
    const ply = e.target.closest("[data-ply]")?.dataset.ply;
    if (ply) go(Number(ply));
  });

  // White's expected score in each position reviewed, 0..100.
  function white_percent(i) {
    const v = state.verdicts[i];
    if (!v) return null;
    const e = (2 * v.wdl[0] + v.wdl[1]) / 20;
    return state.fens[i].split(" ")[1] === "w" ? e : 100 - e;
  }

  const SVG = "http://www.w3.org/2000/svg";
  function draw_graph() {
    const svg = $("graph");
    const n = state.fens.length - 1;
    const x = (ply) => (n ? (ply / n) * 590 + 5 : 300);
    const y = (p) => 115 - p * 1.1;
    const parts = [];
    const mid = document.createElementNS(SVG, "line");
    Object.entries({ x1: 0, x2: 600, y1: y(50), y2: y(50), class: "review-graph-mid" }).forEach(([k, v]) => mid.setAttribute(k, v));
    parts.push(mid);
    const points = [];
    for (let i = 0; i <= n; ++i) {
      const p = white_percent(i);
      if (p !== null) points.push(`${x(i).toFixed(1)},${y(p).toFixed(1)}`);
    }
    const line = document.createElementNS(SVG, "polyline");
    line.setAttribute("points", points.join(" "));
    line.setAttribute("class", "review-graph-line");
    parts.push(line);
    const at = document.createElementNS(SVG, "line");
    Object.entries({ x1: x(state.ply), x2: x(state.ply), y1: 0, y2: 120, class: "review-graph-now" }).forEach(([k, v]) => at.setAttribute(k, v));
    parts.push(at);
    // One point per move, at the score the move left, coloured by its mark.
    for (let i = 0; i < n; ++i) {
      const p = white_percent(i + 1);
      if (p === null) continue;
      const mark = state.judgement.moves[i]?.mark;
      const dot = document.createElementNS(SVG, "circle");
      Object.entries({ cx: x(i + 1), cy: y(p), r: mark ? 4 : 2, class: `review-point${mark ? ` mark-${mark}` : ""}`, "data-ply": i + 1 })
        .forEach(([k, v]) => dot.setAttribute(k, v));
      const title = document.createElementNS(SVG, "title");
      title.textContent = `${move_label(i)} ${state.game.moves[i].san}${mark ? ` (${mark})` : ""}`;
      dot.append(title);
      parts.push(dot);
    }
    svg.replaceChildren(...parts);
  }

  // A click anywhere on the graph goes to the nearest move.
  $("graph").addEventListener("click", (e) => {
    const n = state.fens.length - 1;
    if (!n) return;
    const box = $("graph").getBoundingClientRect();
    const ply = Math.round((((e.clientX - box.left) / box.width) * 600 - 5) / 590 * n);
    go(Math.min(n, Math.max(1, ply)));
  });

  // The review board never animates, yet cm-chessboard draws even an unanimated position on
  // later animation frames, one queued change after another; WebKit gave those frames to a
  // board made while its panel was hidden so late that the first review showed the start
  // position under the marks of another. Drawn at once instead, from the board's own state.
  function draw_position(fen) {
    board.state.position.setFen(fen);
    board.view.redrawPieces();
  }

  function go(ply) {
    if (!state.game) return;
    state.ply = Math.max(0, Math.min(state.fens.length - 1, ply));
    draw_position(state.fens[state.ply]);
    draw_moves();
    draw_graph();
    show_move();
  }

  // The board and the words for the position shown: the move that led to it, its mark, and
  // for a marked move the better move as an arrow and its line.
  function show_move() {
    board.removeMarkers?.();
    board.removeArrows?.();
    const text = $("move");
    if (state.ply === 0) {
      text.textContent = "The start of the game.";
      return;
    }
    const i = state.ply - 1;
    const move = state.game.moves[i];
    board.addMarker(MARKER_TYPE.square, move.uci.slice(0, 2));
    board.addMarker(MARKER_TYPE.square, move.uci.slice(2, 4));
    const j = state.judgement.moves[i];
    const after = state.verdicts[i + 1];
    const score = after ? eval_text(after, state.fens[i + 1]) : null;
    let words = `${move_label(i)} ${move.san}${j?.mark ? MARKS[j.mark].symbol : ""}`;
    if (score) words += ` (${/^\d/.test(score) && score !== "0.00" ? "+" : ""}${score})`;
    if (j?.mark) {
      words += `: ${WORDS[j.mark].toLowerCase()}, the expected score fell from ${j.before.toFixed(0)} to ${j.after.toFixed(0)}.`;
      const better = line_nodes(state.fens[i], state.verdicts[i].pv.slice(0, 8));
      if (better.length) {
        const best = better[0].uci;
        board.addArrow(ARROW_TYPE.success, best.slice(0, 2), best.slice(2, 4));
        words += ` Better: ${san_line(better)}.`;
      }
    } else if (j?.why === "forced") words += ": the only legal move.";
    else if (j?.why === "best") words += ": the engine's choice.";
    text.textContent = words;
  }

  function san_line(nodes) {
    return nodes.map((m, k) => {
      const [, side, , , , number] = m.fen_before.split(" ");
      return side === "w" ? `${number}. ${m.san}` : k === 0 ? `${number}… ${m.san}` : m.san;
    }).join(" ");
  }

  $("first").addEventListener("click", () => go(0));
  $("back").addEventListener("click", () => go(state.ply - 1));
  $("forward").addEventListener("click", () => go(state.ply + 1));
  $("last").addEventListener("click", () => go(state.fens.length - 1));
  root.addEventListener("keydown", (e) => {
    if (e.target.closest("textarea, input, select")) return;
    const to = { ArrowLeft: state.ply - 1, ArrowRight: state.ply + 1, Home: 0, End: state.fens.length - 1 }[e.key];
    if (to !== undefined) {
      e.preventDefault();
      go(to);
    }
  });

  // The side's next marked move after the one shown, from the start again past the end.
  function next_mistake(side) {
    const marked = state.judgement?.moves
      .map((j, i) => (j?.mark && (state.fens[i].split(" ")[1] === "w") === (side === "white") ? i + 1 : null))
      .filter((p) => p !== null) ?? [];
    if (!marked.length) {
      $("status").textContent = `no marked moves for ${side === "white" ? "White" : "Black"}`;
      return;
    }
    go(marked.find((p) => p > state.ply) ?? marked[0]);
  }
  $("white-next").addEventListener("click", () => next_mistake("white"));
  $("black-next").addEventListener("click", () => next_mistake("black"));

  // ---- Export --------------------------------------------------------------------------
  function export_text() {
    return reviewed_pgn(state.game, state.verdicts, state.judgement, state.review_nodes);
  }

  function export_buttons() {
    $("copy").disabled = !state.reviewed;
    $("download").disabled = !state.reviewed;
  }

  $("copy").addEventListener("click", async () => {
    const text = export_text();
    try {
      await navigator.clipboard.writeText(text);
      $("status").textContent = "the reviewed game is copied";
    } catch {
      $("pgn").value = text;
      $("status").textContent = "the reviewed game is in the PGN box (the browser refused the clipboard)";
    }
  });
  $("download").addEventListener("click", () => {
    const url = URL.createObjectURL(new Blob([export_text()], { type: "application/x-chess-pgn" }));
    const a = document.createElement("a");
    a.href = url;
    a.download = `${(state.game.tags.White ?? "white").replace(/\W+/g, "_")}-${(state.game.tags.Black ?? "black").replace(/\W+/g, "_")}-reviewed.pgn`;
    a.click();
    setTimeout(() => URL.revokeObjectURL(url), 1000);
  });

  return {
    open_pgn,
    open_kept,
    start,
    cancel,
    // For the page's tests and its other views.
    state,
    export_text,
  };
}

function local_storage() {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null; // storage refused (a private window, say): reviews are not kept
  }
}
