// The page as a person meets it, in Chromium, Firefox ESR and WebKit (Debian's, through the
// harness in tests/browsers, which downloads no browser), served from loopback by a plain
// static server without isolation headers. Typing a FEN with keys, refused positions, a
// move made right after the engine's reply, a whole game against the lowest level (every
// reply legal, the last move marked), stepping through it, reload, a clock running out, a
// hint, keyboard play, offline, a missing engine module; screenshots of each view at a
// desktop and a phone size, named by browser. Each browser's line says which engine path it
// took (engine.runtime: jspi or asyncify).
//   node page_test.mjs SITE_DIR [BROWSERS] [SCREENSHOT_DIR]
// BROWSERS: a comma-separated list of chromium, firefox, webkit (default all three); an
// executable's path there means Chromium alone. Needs `npm ci` here (chess.js) and in
// tests/browsers (the drivers).
import assert from "node:assert/strict";
import { cpSync, mkdirSync, mkdtempSync, readdirSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { Chess } from "chess.js";
import { browser_names, driver_failed, launch, serve } from "../browsers/browsers.mjs";

const [site, browsers_arg, shots_arg] = process.argv.slice(2);
const browsers = !browsers_arg ? browser_names : browsers_arg.includes("/") ? ["chromium"] : browsers_arg.split(",");
const shots = shots_arg ?? path.join(path.dirname(path.resolve(site)), "screenshots");
mkdirSync(shots, { recursive: true });

// The site without its engine modules: what a broken upload looks like.
const broken_site = mkdtempSync(path.join(tmpdir(), "morvane-broken-"));
cpSync(site, broken_site, { recursive: true });
for (const file of readdirSync(path.join(broken_site, "assets"))) {
  if (file.endsWith(".wasm")) rmSync(path.join(broken_site, "assets", file));
}
const server = await serve(site);
const broken_server = await serve(broken_site);

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Opens the page and waits for the engine; `settings` are put in the page's storage and the
// page loaded again with them, with no game in progress.
async function open_page(browser, pages, viewport, { address = server.url, settings = null } = {}) {
  const page = await browser.open(address, viewport);
  pages.push(page);
  await engine_ready(page);
  if (settings) {
    await page.evaluate((s) => {
      localStorage.setItem("morvane.settings", JSON.stringify(s));
      localStorage.removeItem("morvane.current");
    }, settings);
    await page.reload();
    await engine_ready(page);
  }
  return page;
}

const engine_ready = (page) => page.wait_for(() => document.body.dataset.engine, { timeout: 60000 });
const text_of = (page, selector) => page.evaluate((s) => document.querySelector(s).textContent, selector);
const status = (page, id = "play-status") => text_of(page, `#${id}`);
const data_of = (page, selector, key) => page.evaluate((s, k) => document.querySelector(s).dataset[k], selector, key);
const board_fen = (page) => data_of(page, "#board", "fen");
const count = (page, selector) => page.evaluate((s) => document.querySelectorAll(s).length, selector);
// What the page shows never holds a value that went missing on the way.
const assert_no_missing = async (page, where) =>
  assert.doesNotMatch(await page.evaluate(() => document.body.innerText), /\bundefined\b|\bnull\b|\bNaN\b/, `no missing value shown (${where})`);
const main_moves = (page) =>
  page.evaluate(() => {
    const out = [];
    for (let n = window.morvane_page.play.game.root; n.children.length; n = n.children[0]) out.push(n.children[0].move.uci);
    return out;
  });
const your_move = (page) => page.wait_for(() => document.getElementById("play-status").textContent === "Your move.", { timeout: 60000 });

// Waits in the page itself, each animation frame, so that the moment is seen as a person
// would see it and not one polling round later. `fn` is given as source.
async function wait_frames(page, fn_source, timeout, ...args) {
  const ok = await page.evaluate(
    (source, limit, a) =>
      new Promise((resolve) => {
        const fn = new Function(`return (${source}).apply(null, arguments)`);
        const until = performance.now() + limit;
        const check = () => (fn(...a) ? resolve(true) : performance.now() > until ? resolve(false) : requestAnimationFrame(check));
        check();
      }),
    fn_source,
    timeout,
    args,
  );
  assert.ok(ok, `timed out after ${timeout} ms waiting for ${fn_source.slice(0, 160)}`);
}

// The engine's reply has landed in the game (or the game ended).
const wait_reply = (page, plies) =>
  wait_frames(page, String((n) => {
    const g = window.morvane_page.play.game;
    let count = 0;
    for (let x = g.root; x.children.length; x = x.children[0]) ++count;
    return (count >= n && !window.morvane_page.play.thinking) || g.result !== "*";
  }), 60000, plies);

// The centre of a square of the board as the person sees it.
async function square_point(page, square) {
  // A phone's screen may show only part of the board: a person scrolls it into sight first.
  await page.evaluate(() => document.getElementById("board").scrollIntoView({ block: "nearest" }));
  const box = await page.bounding_box("#board svg");
  const black_below = (await data_of(page, "#board", "orientation")) === "b";
  let file = square.charCodeAt(0) - 97;
  let rank = Number(square[1]) - 1;
  if (black_below) {
    file = 7 - file;
    rank = 7 - rank;
  }
  return { x: box.x + ((file + 0.5) * box.width) / 8, y: box.y + ((7 - rank + 0.5) * box.height) / 8 };
}

async function click_move(page, move) {
  const from = await square_point(page, move.from);
  const to = await square_point(page, move.to);
  await page.click_at(from.x, from.y);
  await page.click_at(to.x, to.y);
  await pick_promotion(page, move);
}

async function drag_move(page, move) {
  const from = await square_point(page, move.from);
  const to = await square_point(page, move.to);
  await page.drag_at(from.x, from.y, to.x, to.y);
  await pick_promotion(page, move);
}

// A move to the last rank opens the board's piece dialog: the piece meant is clicked there.
async function pick_promotion(page, move) {
  if (!move.promotion) return;
  const button = `#board .promotion-dialog-button[data-piece="${move.color}${move.promotion}"]`;
  await page.wait_for((s) => document.querySelector(s) !== null, { timeout: 5000 }, button)
    .catch(() => assert.fail(`no piece dialog for ${move.san}`));
  const box = await page.bounding_box(button);
  await page.click_at(box.x + box.width / 2, box.y + box.height / 2);
}

// The person's choice: a mate if there is one, else the biggest capture, else a varied move
// (a promotion among them, to whichever piece it names).
function choose(judge, n) {
  const moves = judge.moves({ verbose: true });
  if (!moves.length) return null;
  const mate = moves.find((m) => {
    judge.move(m);
    const yes = judge.isCheckmate();
    judge.undo();
    return yes;
  });
  if (mate) return mate;
  const value = { p: 1, n: 3, b: 3, r: 5, q: 9 };
  const captures = moves.filter((m) => m.captured).sort((a, b) => value[b.captured] - value[a.captured]);
  if (captures.length) return captures[0];
  return moves[(n * 7) % moves.length];
}

// Plays the person's moves against the engine, judging every reply with chess.js, until
// the game ends or `limit` moves; each reply must be marked on the board.
async function play_game(page, judge, limit, input = drag_move) {
  for (let n = 0; n < limit && !judge.isGameOver(); ++n) {
    await your_move(page);
    const move = choose(judge, n);
    if (!move) break;
    await input(page, move);
    judge.move(move);
    // Every gesture counts: a drag lost once the page says "Your move." is a fault (it was,
    // where animation frames came slowly and the board still drew the move before).
    await page.wait_for((n) => window.morvane_page.path_to(window.morvane_page.play.game.current).length > n, { timeout: 10000 }, judge.history().length)
      .catch(async () => assert.fail(`the move ${move.san} was not taken: ${await page.evaluate(() => JSON.stringify({ thinking: window.morvane_page.play.thinking, fen: window.morvane_page.play.game.current.fen, board: document.getElementById("board").dataset.fen, mode: window.morvane_page.mode }))}`));
    assert.equal((await main_moves(page))[judge.history().length - 1], move.from + move.to + (move.promotion ?? ""), `the person's move ${move.san} as made`);
    if (judge.isGameOver()) break;
    await wait_reply(page, judge.history().length + 1);
    const moves = await main_moves(page);
    assert.equal(moves.length, judge.history().length + 1, `the person's move ${move.san} and one reply`);
    const reply = moves.at(-1);
    judge.move({ from: reply.slice(0, 2), to: reply.slice(2, 4), promotion: reply[4] }); // throws on an illegal move
    await page.wait_for((r) => document.getElementById("board").dataset.lastMove === r.slice(0, 4) &&
      document.querySelectorAll("#board .marker-last-move").length === 2, { timeout: 5000 }, reply);
  }
  return judge;
}

// Selects the box's text and types the FEN over it, as a person does.
async function type_fen(page, fen) {
  await page.click("#fen");
  await page.press("KeyA", "Control");
  await page.press("Backspace");
  await page.type(fen);
  await page.press("Enter");
}

// A game from a position, the person playing the side to move (the colour chosen is White).
async function play_from(page, fen) {
  await page.click("#tab-analyse");
  await type_fen(page, fen);
  await page.click("#play-from-here");
  await your_move(page);
}

let failed = 0;
const results = [];
for (const name of browsers) {
  for (let attempt = 1; ; ++attempt) {
    let browser;
    const pages = [];
    try {
      browser = await launch(name);
      console.log(`== the page in ${name}`);
      const runtime = await run(browser, pages);
      results.push(`${name}: passed (${browser.version}, engine ${runtime})${attempt > 1 ? " at the second try" : ""}`);
      break;
    } catch (error) {
      if (attempt === 1 && driver_failed(error)) {
        // The browser failed, not a check: said, with the driver's log, and run once more.
        console.log(`${name}: the browser or its driver failed (${String(error.message).split("\n")[0]}); its run is made again, once`);
        if (browser?.log) console.log(browser.log.slice(-4000));
        continue;
      }
      ++failed;
      console.error(error);
      results.push(`${name}: FAILED (${String(error.message).split("\n")[0]})`);
      for (const [i, page] of pages.entries()) {
        await page.screenshot(path.join(shots, `${name}-failure-${i}.png`)).catch(() => {});
        const state = await page
          .evaluate(() => JSON.stringify({ may_move: window.morvane_page?.controllers.play.may_move(), play: document.getElementById("play-status")?.textContent, analyse: document.getElementById("analyse-status")?.textContent, engine: document.getElementById("engine-state")?.textContent }))
          .catch(() => "?");
        console.error(`${name} page ${i}: ${state}; errors: ${JSON.stringify(await page.errors().catch(() => "?"))}`);
      }
      if (browser?.log) console.error(browser.log.slice(-4000));
      break;
    } finally {
      await browser?.close();
    }
  }
}
await server.close();
await broken_server.close();
rmSync(broken_site, { recursive: true, force: true });
console.log(results.join("\n"));
console.log(`page test: ${results.length - failed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);

async function run(browser, pages) {
  const name = browser.name;
  const shot = (file) => path.join(shots, `${name}-${file}`);
  const desktop_size = { width: 1366, height: 900 };
  const phone_size = { width: 390, height: 844, mobile: true };

  // ---- Play: a quick move after each reply, then a whole game, at the lowest level ----
  const page = await open_page(browser, pages, desktop_size, { settings: { level: "400", colour: "w", tc: "none", delay: "0" } });
  const runtime = await page.evaluate(() => window.morvane_page.ctx.engine.runtime);
  console.log(`${name}: engine path ${runtime} (WebAssembly.Suspending: ${await page.evaluate(() => typeof WebAssembly.Suspending)})`);
  const levels = await page.evaluate(() => [...document.querySelectorAll("#play-level option")].map((x) => x.value));
  const engine_min = await page.evaluate(() => window.morvane_page.ctx.engine.options.UCI_Elo.min);
  assert.equal(levels[0], String(engine_min), "the level list starts at the engine's lowest level");
  assert.equal(levels.at(-2), "1850");
  await page.select("#play-level", levels[0]);
  await page.click("#new-game");
  // Moves dragged 0, 25 and 50 ms after the reply lands are all taken.
  const judge = new Chess();
  for (const delay of [0, 25, 50, 0]) {
    await wait_frames(page, String(() => document.getElementById("play-status").textContent === "Your move."), 60000);
    await sleep(delay);
    const move = choose(judge, judge.history().length);
    await drag_move(page, move);
    judge.move(move);
    await wait_reply(page, judge.history().length + 1);
    const moves = await main_moves(page);
    assert.equal(moves[judge.history().length - 1], move.from + move.to + (move.promotion ?? ""), `a drag ${delay} ms after the reply was taken`);
    const reply = moves.at(-1);
    judge.move({ from: reply.slice(0, 2), to: reply.slice(2, 4), promotion: reply[4] });
  }
  await page.screenshot(shot("play-desktop.png"));

  // Stepping back and forward, by keys, buttons and the move list; no move while looking back.
  const fens = [new Chess().fen()];
  for (const c = new Chess(); fens.length <= judge.history().length; fens.push(c.fen())) c.move(judge.history()[fens.length - 1]);
  // The keys act on the page, not on a field or the board: the focus goes to the page first.
  await page.evaluate(() => document.activeElement?.blur());
  await page.press("ArrowLeft");
  await page.press("ArrowLeft");
  assert.equal(await board_fen(page), fens.at(-3));
  assert.match(await status(page), /Looking back/);
  await page.click("#nav-first");
  assert.equal(await board_fen(page), fens[0]);
  await page.evaluate(() => document.activeElement?.blur());
  await page.press("ArrowRight");
  assert.equal(await board_fen(page), fens[1]);
  await page.evaluate(() => document.querySelectorAll("#play-moves .mv")[2].click());
  assert.equal(await board_fen(page), fens[3], "a click on the third move shows its position");
  await page.evaluate(() => document.activeElement?.blur());
  await page.press("End");
  assert.equal(await board_fen(page), fens.at(-1));
  assert.equal(await status(page), "Your move.");

  // Take back: the person's move and its reply go, and their evaluations with them.
  const points = () => page.evaluate(() => Number(document.getElementById("graph").dataset.points));
  const before = await points();
  await page.click("#take-back");
  await your_move(page);
  assert.equal((await main_moves(page)).length, judge.history().length - 2);
  assert.ok((await points()) < before, "the graph drops the evaluation of the move taken back");
  judge.undo();
  judge.undo();

  // A hint: an arrow of a legal move.
  await page.click("#hint");
  await page.wait_for(() => /^Hint: /.test(document.getElementById("play-status").textContent), { timeout: 30000 });
  const arrow = await data_of(page, "#board", "arrows");
  assert.ok(judge.moves({ verbose: true }).some((m) => m.from + m.to === arrow.slice(0, 4)), `the hint ${arrow} is legal`);
  assert.ok((await count(page, "#board .arrow")) > 0, "the hint is drawn as an arrow");
  await page.screenshot(shot("hint-desktop.png"));

  // The engine's name in the PGN is the one of the game's start.
  await page.select("#play-level", "1850");
  assert.match(await page.evaluate(() => document.getElementById("pgn").value), new RegExp(`\\[Black "Morvane \\(level ${levels[0]}\\)"\\]`));

  // Reload: the game is still there, and goes on.
  const kept = await main_moves(page);
  await page.reload();
  await engine_ready(page);
  assert.deepEqual(await main_moves(page), kept, "the game survives a reload");
  assert.equal(await board_fen(page), judge.fen());

  // The rest of the game, to its end or to a resignation; every reply legal.
  await page.select("#play-level", levels[0]);
  await play_game(page, judge, 120);
  if (!judge.isGameOver()) {
    await your_move(page);
    await page.click("#resign");
  }
  await page.wait_for(() => window.morvane_page.play.game.result !== "*", { timeout: 30000 });
  const end_status = await status(page);
  assert.match(end_status, /^(You win|Morvane wins|Draw) \(/);
  console.log(`${name}: game of ${judge.history().length} plies, ${end_status}`);
  await page.screenshot(shot("game-over-desktop.png"));
  await assert_no_missing(page, "game-over");

  // The finished game is kept: its PGN parses to the same moves; it can be deleted.
  await page.click("#tab-games");
  // Read here as text: a long game's stored tree nests deeper than the driver carries.
  const entries = JSON.parse(await page.evaluate(() => localStorage.getItem("morvane.games")));
  assert.equal(entries.length, 1);
  const replay = new Chess();
  replay.loadPgn(entries[0].pgn);
  assert.deepEqual(replay.history(), judge.history(), "the kept PGN holds the game");
  assert.equal(await count(page, "#games li"), 1);
  await page.screenshot(shot("games-desktop.png"));
  await page.click("#games li button:nth-of-type(1)"); // Open: in the Analyse tab
  assert.equal(await page.evaluate(() => window.morvane_page.mode), "analyse");
  await page.click("#tab-games");
  await page.click("#games li button:nth-of-type(4)"); // Delete
  assert.equal(await count(page, "#games li"), 0);

  // ---- Analyse: a FEN typed with keys; refused positions ----
  await page.click("#tab-analyse");
  const middle = "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R1BQKB1R w KQ - 0 9";
  await type_fen(page, middle);
  assert.equal(await board_fen(page), middle, "a FEN typed and entered is set");
  const refused = [
    ["hello world", /Not a position/],
    ["4k3/8/8/8/8/8/8/4R1K1 w - - 0 1", /Black is in check with White to move/],
    ["4k3/7p/8/8/8/8/8/4K3 w K - 0 1", /Castling right "K" needs White's king on e1 and rook on h1/],
    ["4k3/8/8/8/PPPPPPPP/PPPPPPPP/8/4K3 w - - 0 1", /White has 16 pawns/],
    ["4k3/8/8/8/8/QQQQQQQQ/QQQQQQQQ/4K3 w - - 0 1", /White has 17 pieces/],
    ["4k3/8/8/8/8/8/PPPPPPPP/QQ2K3 w - - 0 1", /more promoted pieces than missing pawns/],
    ["P3k3/8/8/8/8/8/8/4K3 w - - 0 1", /pawns are on the edge rows/],
    ["4k3/8/8/8/8/8/8/4K3 w - e6 0 1", /en passant square e6/],
  ];
  for (const [fen, why] of refused) {
    await type_fen(page, fen);
    assert.match(await status(page, "analyse-status"), why, fen);
    assert.equal(await board_fen(page), middle, `the board keeps its position after ${fen}`);
    assert.equal(await page.evaluate(() => document.getElementById("fen").getAttribute("aria-invalid")), "true");
    // Start does not analyse the old position while the box says another.
    await page.click("#analyse-start");
    assert.match(await status(page, "analyse-status"), why);
    assert.equal(await page.evaluate(() => window.morvane_page.analysis.running), false);
  }
  await page.screenshot(shot("refused-desktop.png"));

  // The evaluation bar shows the position shown and nothing older; it turns with the board.
  await type_fen(page, middle);
  assert.equal(await data_of(page, "#eval-bar", "score"), "–");
  await page.select("#multipv", "3");
  await page.click("#analyse-start");
  await page.wait_for(() => document.querySelectorAll("#lines li").length === 3 && window.morvane_page.analysis.lines[0]?.depth >= 6, { timeout: 60000 });
  // Read together, so that a new depth between two reads is no fault.
  const { line_depths, state_depths } = await page.evaluate(() => ({
    line_depths: [...document.querySelectorAll("#lines li")].map((li) => li.querySelector(".meta").textContent),
    state_depths: window.morvane_page.analysis.lines.map((l) => `depth ${l.depth}`),
  }));
  assert.deepEqual(line_depths, state_depths, "each line shows its own depth");
  assert.match(await data_of(page, "#eval-bar", "score"), /^[+-]?\d+\.\d\d$|^#-?\d+$/);
  assert.ok((await count(page, "#board .arrow")) >= 1, "the best line is drawn as arrows");
  await page.click("#flip");
  assert.equal(await page.evaluate(() => document.getElementById("eval-bar").classList.contains("flipped")), true);
  await page.screenshot(shot("analysis-desktop.png"));
  await assert_no_missing(page, "analysis");
  await page.click("#flip");
  // The board says its orientation once it shows it; the next drag follows at once.
  await page.wait_for(() => document.getElementById("board").dataset.orientation === "w");

  // A move from an earlier position makes a variation; the first line stays. Both drags are
  // made while the analysis runs, as a person makes them.
  const best = await page.evaluate(() => window.morvane_page.analysis.lines[0].pv[0]);
  const other = new Chess(middle).moves({ verbose: true }).find((m) => m.from + m.to !== best && !m.promotion);
  await drag_move(page, { from: best.slice(0, 2), to: best.slice(2, 4) });
  await page.wait_for((fen) => document.getElementById("board").dataset.fen !== fen, { timeout: 5000 }, middle);
  await page.evaluate(() => document.activeElement?.blur());
  await page.press("ArrowLeft");
  assert.equal(await board_fen(page), middle);
  await drag_move(page, other);
  await page.wait_for(() => document.querySelectorAll("#analyse-moves .variation .mv").length === 1, { timeout: 5000 });
  assert.match(await status(page, "analyse-status"), /Analysing|variation/);
  assert.equal(await page.evaluate(() => window.morvane_page.analysis.game.root.children.length), 2, "both moves kept");
  if (await page.evaluate(() => window.morvane_page.analysis.running)) await page.click("#analyse-stop");
  await page.screenshot(shot("variation-desktop.png"));

  // A game from a Black-to-move FEN: Black's move in Black's column; wide move numbers.
  const black_fen = "rnbqkbnr/pppp1ppp/8/4p3/6P1/5P2/PPPPP2P/RNBQKBNR b KQkq - 0 120";
  await type_fen(page, black_fen);
  await click_move(page, { from: "d8", to: "h4" });
  await page.wait_for(() => document.querySelectorAll("#analyse-moves > span").length >= 3, { timeout: 5000 });
  const rows = await page.evaluate(() => [...document.querySelectorAll("#analyse-moves > span")].map((c) => c.textContent));
  assert.deepEqual(rows.slice(0, 3), ["120.", "…", "Qh4#"]);
  const clipped = await page.evaluate(() => { const e = document.querySelector("#analyse-moves .num"); return e.scrollWidth > e.clientWidth; });
  assert.equal(clipped, false, "a three-digit move number is not cut");
  assert.equal(await data_of(page, "#eval-bar", "score"), "0-1", "after the mate the bar shows the result");

  // Play from a position, as Black.
  await page.click("#tab-play");
  await page.select("#play-colour", "b");
  await page.click("#tab-analyse");
  await type_fen(page, middle);
  await page.click("#play-from-here");
  await wait_reply(page, 1);
  await page.wait_for(() => document.getElementById("board").dataset.orientation === "b", { timeout: 5000 });
  assert.equal(await page.evaluate(() => window.morvane_page.play.game.root.fen), middle);
  await page.screenshot(shot("play-as-black-desktop.png"));

  // The dark theme.
  const lightness = () => page.evaluate(() => {
    const [r, g, b] = getComputedStyle(document.documentElement).backgroundColor.match(/\d+/g).map(Number);
    return (r + g + b) / 765;
  });
  await page.select("#theme", "dark");
  assert.ok((await lightness()) < 0.3, "the dark theme is dark");
  await page.screenshot(shot("dark-desktop.png"));
  await page.select("#theme", "light");
  assert.ok((await lightness()) > 0.7, "the light theme is light");
  await page.select("#theme", "system");
  assert.deepEqual(await page.errors(), []);

  // ---- A clock: the engine plays from it; a flag falls ----
  await page.select("#play-colour", "b");
  await page.evaluate(() => {
    const raw = window.morvane_page.ctx.engine.raw;
    const post = raw.postMessage.bind(raw);
    window.__sent = [];
    raw.postMessage = (line) => {
      window.__sent.push(line);
      post(line);
    };
  });
  await page.select("#play-tc", "3+2");
  await wait_reply(page, 1);
  const go = (await page.evaluate(() => window.__sent)).filter((l) => l.startsWith("go ")).at(-1);
  assert.match(go, /^go wtime \d+ btime \d+ winc 2000 binc 2000$/, "the engine searches on its own clock");
  assert.equal(await count(page, ".player .clock:not([hidden])"), 2, "both clocks shown");
  await page.screenshot(shot("clock-desktop.png"));
  await assert_no_missing(page, "clock");
  // The person's time is cut to one and a half seconds: their flag falls.
  await page.evaluate(() => {
    const c = window.morvane_page.play.clock;
    c.left.b = 1500;
    c.since = Date.now();
  });
  await page.wait_for(() => window.morvane_page.play.game.result !== "*", { timeout: 10000 });
  assert.match(await status(page), /Morvane wins \(time forfeit\)/);
  await page.select("#play-tc", "none");

  // ---- Keyboard play: no mouse needed ----
  await page.select("#play-colour", "w");
  // The board's move form, reached from anywhere with Shift+Alt+E: e2-e4, then Ng1-f3.
  for (const [from, to, plies] of [["e2", "e4", 2], ["g1", "f3", 4]]) {
    await your_move(page);
    await page.press("KeyE", "Shift", "Alt");
    await page.type(from);
    await page.press("Tab");
    await page.type(to);
    await page.press("Enter");
    await wait_reply(page, plies);
    assert.equal((await main_moves(page))[plies - 2], from + to, `${from}-${to} typed into the board's move form`);
  }

  // ---- A promotion picked in the dialog, sounds, and the reply delay ----
  // Each tone the page starts is recorded by its frequency: a move starts at 520 Hz, a
  // capture at 300, a check at 880, the game's end at 523.
  const audio = await page.evaluate(() => {
    if (typeof OscillatorNode === "undefined") return false;
    window.__tones = [];
    const start = OscillatorNode.prototype.start;
    OscillatorNode.prototype.start = function (...args) {
      window.__tones.push(this.frequency.value);
      return start.apply(this, args);
    };
    return true;
  });
  const tones = () => page.evaluate(() => window.__tones ?? []);
  const clear_tones = () => page.evaluate(() => (window.__tones = []));
  // A capture that promotes to a knight: the piece picked is the piece played.
  await play_from(page, "1n5k/P7/8/8/8/8/8/K7 w - - 0 1");
  await clear_tones();
  await drag_move(page, { from: "a7", to: "b8", promotion: "n", color: "w", san: "axb8=N" });
  await wait_reply(page, 2);
  assert.equal((await main_moves(page))[0], "a7b8n", "the knight picked in the dialog");
  if (audio) assert.ok((await tones()).includes(300), `a capture sounds (${await tones()})`);
  // A mate: a check's tone and the end's.
  await play_from(page, "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1");
  await clear_tones();
  await drag_move(page, { from: "a1", to: "a8" });
  await page.wait_for(() => window.morvane_page.play.game.result !== "*", { timeout: 10000 });
  if (audio) {
    await page.wait_for(() => window.__tones.includes(523), { timeout: 5000 }).catch(() => {});
    const heard = await tones();
    assert.ok(heard.includes(880) && heard.includes(523), `a mate sounds a check and the end (${heard})`);
  }
  // With the switch off, nothing sounds; the reply waits out the delay chosen, measured
  // in the page from the person's move on the board to the reply on it (a busy machine
  // can only make the wait longer).
  await page.click("#sound");
  await page.select("#play-delay", "1000");
  await play_from(page, "4k3/8/8/8/8/8/r7/R3K3 w - - 0 1");
  await clear_tones();
  await page.evaluate(() => {
    window.__shown = [];
    const board = document.getElementById("board");
    new MutationObserver(() => window.__shown.push([performance.now(), board.dataset.fen]))
      .observe(board, { attributes: true, attributeFilter: ["data-fen"] });
  });
  await drag_move(page, { from: "a1", to: "a2" });
  await wait_reply(page, 2);
  const shown = await page.evaluate(() => window.__shown);
  const after_move = new Chess("4k3/8/8/8/8/8/r7/R3K3 w - - 0 1");
  after_move.move("Rxa2");
  const moved_at = shown.find(([, fen]) => fen === after_move.fen())?.[0];
  const replied_at = shown.find(([, fen]) => fen !== after_move.fen() && fen.split(" ")[1] === "w")?.[0];
  assert.ok(moved_at !== undefined && replied_at !== undefined, `the move and the reply shown: ${JSON.stringify(shown)}`);
  assert.ok(replied_at - moved_at >= 990, `the reply came ${Math.round(replied_at - moved_at)} ms after the move, with a delay of 1 s`);
  assert.deepEqual(await tones(), [], "no sound with the switch off");
  await page.click("#sound");
  await page.select("#play-delay", "0");
  console.log(`${name}: promotion dialog, delay${audio ? ", sounds" : " (no WebAudio here: sounds not tested)"}`);

  // ---- A draw offer: Morvane takes it when lost, declines it when winning ----
  // Whose score is whose is the fault to catch: the search scores the person's side.
  // A draw is offered after a move of the game's (a move and its reply, here).
  for (const [fen, move, answer] of [
    ["4k3/8/8/8/8/8/8/QQ2K3 w - - 0 1", { from: "a1", to: "a7" }, /^Draw \(draw agreed\)/],
    ["qq2k3/8/8/8/8/8/8/4K3 w - - 0 1", { from: "e1", to: "d2" }, /^Morvane declines the draw\./],
  ]) {
    await play_from(page, fen);
    await drag_move(page, move);
    await wait_reply(page, 2);
    await your_move(page);
    await page.click("#offer-draw");
    await page.wait_for((re) => new RegExp(re).test(document.getElementById("play-status").textContent), { timeout: 15000 }, answer.source)
      .catch(async () => assert.fail(`after a draw offer in ${fen}: "${await status(page)}"`));
  }

  // ---- Offline: after the visit, with the network off, the page opens and plays ----
  // Only puppeteer's Chromium can take the network away (setOfflineMode).
  if (name === "chromium") {
    await page.evaluate(() => navigator.serviceWorker.ready.then(() => true));
    await page.wait_for(() => navigator.serviceWorker.controller !== null, { timeout: 20000 });
    await page.raw.setOfflineMode(true);
    await page.click("#new-game");
    await page.reload();
    await engine_ready(page);
    assert.equal(await data_of(page, "body", "engine"), "ready", "the engine starts offline");
    await your_move(page);
    await click_move(page, { from: "d2", to: "d4" });
    await wait_reply(page, 2);
    await page.raw.setOfflineMode(false);
    console.log(`${name}: offline: opened and played`);
  } else {
    console.log(`${name}: offline not tested (only Chromium's driver can take the network away)`);
  }
  assert.deepEqual(await page.errors(), []);
  // WebKit's driver holds one page at a time.
  await page.close();
  pages.length = 0;

  // ---- A site without the engine's module says so, and offers no move ----
  const broken = await open_page(browser, pages, desktop_size, { address: broken_server.url });
  assert.equal(await data_of(broken, "body", "engine"), "failed");
  assert.match(await text_of(broken, "#engine-state"), /could not start.*morvane\.wasm/);
  assert.match(await status(broken), /engine could not start/);
  await assert_no_missing(broken, "the engine missing");
  await broken.screenshot(shot("engine-missing-desktop.png"));
  await broken.close();
  pages.length = 0;

  // ---- A phone: play, analysis; nothing wider than the screen ----
  const phone = await open_page(browser, pages, phone_size, { settings: { level: levels[0], colour: "w", tc: "5+3", delay: "0" } });
  await play_game(phone, new Chess(), 3, drag_move);
  await phone.screenshot(shot("play-phone.png"), { full_page: true });
  await phone.click("#tab-analyse");
  await phone.click("#analyse-start");
  await phone.wait_for(() => document.querySelectorAll("#lines li").length === 3 && window.morvane_page.analysis.lines[0]?.depth >= 5, { timeout: 60000 });
  await phone.screenshot(shot("analysis-phone.png"), { full_page: true });
  await phone.click("#analyse-stop");
  const overflow = await phone.evaluate(() => document.documentElement.scrollWidth > window.innerWidth);
  assert.equal(overflow, false, "nothing wider than the phone's screen");
  assert.deepEqual(await phone.errors(), []);
  await phone.close();
  pages.length = 0;
  return runtime;
}
