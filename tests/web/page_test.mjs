// The page as a person meets it, in Debian's Chromium (headless, driven by puppeteer-core,
// which downloads no browser), served from loopback by a plain static server without
// isolation headers. Typing a FEN with keys, refused positions, a move made right after
// the engine's reply, a whole game against the lowest level (every reply legal, the last
// move marked), stepping through it, reload, offline, a clock running out, a hint, a
// missing engine module; screenshots of each view at a desktop and a phone size.
//   node page_test.mjs SITE_DIR CHROMIUM [SCREENSHOT_DIR]
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { cpSync, mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { Chess } from "chess.js";
import puppeteer from "puppeteer-core";

const [site, chromium, shots_arg] = process.argv.slice(2);
const shots = shots_arg ?? path.join(path.dirname(path.resolve(site)), "screenshots");
mkdirSync(shots, { recursive: true });
const port = 8151;
const broken_port = 8152;

function serve(dir, p) {
  const server = spawn("python3", ["-u", "-m", "http.server", String(p), "--bind", "127.0.0.1", "-d", dir], { stdio: ["ignore", "pipe", "pipe"] });
  const ready = new Promise((resolve, reject) => {
    server.stdout.on("data", (d) => String(d).includes("Serving") && resolve());
    server.on("exit", () => reject(new Error(`the static server on ${p} did not start`)));
  });
  return { server, ready };
}

// The site without its engine modules: what a broken upload looks like.
const broken_site = mkdtempSync(path.join(tmpdir(), "morvane-broken-"));
cpSync(site, broken_site, { recursive: true });
rmSync(path.join(broken_site, "morvane", "morvane.wasm"));
rmSync(path.join(broken_site, "morvane", "morvane-node.wasm"), { force: true });
const servers = [serve(site, port), serve(broken_site, broken_port)];
await Promise.all(servers.map((s) => s.ready));
const profile = mkdtempSync(path.join(tmpdir(), "morvane-chromium-"));
const browser = await puppeteer.launch({
  executablePath: chromium,
  headless: true,
  userDataDir: profile,
  args: ["--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
         "--disable-component-update", "--disable-sync", "--autoplay-policy=no-user-gesture-required"],
});
const url = `http://127.0.0.1:${port}/`;

async function open_page(viewport, { context = browser, address = url, settings = null } = {}) {
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(String(e)));
  page.on("console", (m) => {
    if (m.type() === "error") errors.push(m.text());
    if (process.env.PAGE_TEST_CONSOLE) console.log(`console ${m.type()}: ${m.text()}`);
  });
  await page.setViewport(viewport);
  if (settings) {
    await page.evaluateOnNewDocument((s) => {
      if (!sessionStorage.getItem("morvane.test-settings")) {
        localStorage.setItem("morvane.settings", JSON.stringify(s));
        localStorage.removeItem("morvane.current");
        sessionStorage.setItem("morvane.test-settings", "1");
      }
    }, settings);
  }
  await page.goto(address, { waitUntil: "load" });
  await engine_ready(page);
  return { page, errors };
}

async function engine_ready(page) {
  await page.waitForFunction(() => document.body.dataset.engine, { timeout: 60000 });
}

const status = (page, id = "play-status") => page.$eval(`#${id}`, (e) => e.textContent);
const board_fen = (page) => page.$eval("#board", (e) => e.dataset.fen);
const main_moves = (page) => page.evaluate(() => {
  const out = [];
  for (let n = window.morvane_page.play.game.root; n.children.length; n = n.children[0]) out.push(n.children[0].move.uci);
  return out;
});

// The centre of a square of the board as the person sees it.
async function square_point(page, square) {
  const box = await (await page.$("#board svg")).boundingBox();
  const black_below = (await page.$eval("#board", (e) => e.dataset.orientation)) === "b";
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
  await page.mouse.click(from.x, from.y);
  await page.mouse.click(to.x, to.y);
}

async function drag_move(page, move) {
  const from = await square_point(page, move.from);
  const to = await square_point(page, move.to);
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  await page.mouse.move(to.x, to.y, { steps: 4 });
  await page.mouse.up();
}

// Waits for the engine's reply to land in the game, polling each animation frame so the
// moment is seen as a person would see it.
async function wait_reply(page, plies) {
  await page.waitForFunction((n) => {
    const g = window.morvane_page.play.game;
    let count = 0;
    for (let x = g.root; x.children.length; x = x.children[0]) ++count;
    return (count >= n && !window.morvane_page.play.thinking) || g.result !== "*";
  }, { timeout: 60000, polling: "raf" }, plies);
}

// The person's choice: a mate if there is one, else the biggest capture, else a varied move.
function choose(judge, n) {
  const moves = judge.moves({ verbose: true });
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
    await page.waitForFunction(() => document.getElementById("play-status").textContent === "Your move.", { timeout: 60000 });
    const move = choose(judge, n);
    await input(page, move);
    judge.move(move);
    await page.waitForFunction((n) => window.morvane_page.path_to(window.morvane_page.play.game.current).length > n, { timeout: 10000 }, judge.history().length)
      .catch(async () => assert.fail(`the move ${move.san} was not taken: ${await page.evaluate(() => JSON.stringify({ thinking: window.morvane_page.play.thinking, fen: window.morvane_page.play.game.current.fen, board: document.getElementById("board").dataset.fen, mode: window.morvane_page.mode }))}`));
    if (judge.isGameOver()) break;
    await wait_reply(page, judge.history().length + 1);
    const moves = await main_moves(page);
    assert.equal(moves.length, judge.history().length + 1, `the person's move ${move.san} and one reply`);
    const reply = moves.at(-1);
    judge.move({ from: reply.slice(0, 2), to: reply.slice(2, 4), promotion: reply[4] }); // throws on an illegal move
    await page.waitForFunction((r) => document.getElementById("board").dataset.lastMove === r.slice(0, 4) &&
      document.querySelectorAll("#board .marker-last-move").length === 2, { timeout: 5000 }, reply);
  }
  return judge;
}

async function type_fen(page, fen) {
  await page.click("#fen", { clickCount: 3 });
  await page.keyboard.down("Control");
  await page.keyboard.press("KeyA");
  await page.keyboard.up("Control");
  await page.keyboard.press("Backspace");
  await page.keyboard.type(fen);
  await page.keyboard.press("Enter");
}

async function run() {
  const desktop_size = { width: 1366, height: 900 };
  const phone_size = { width: 390, height: 844, isMobile: true, hasTouch: true, deviceScaleFactor: 2 };

  // ---- Play: a quick move after each reply, then a whole game, at the lowest level ----
  const { page, errors } = await open_page(desktop_size, { settings: { level: "400", colour: "w", tc: "none", delay: "0" } });
  const levels = await page.$$eval("#play-level option", (o) => o.map((x) => x.value));
  const engine_min = await page.evaluate(() => window.morvane_page.ctx.engine.options.UCI_Elo.min);
  assert.equal(levels[0], String(engine_min), "the level list starts at the engine's lowest level");
  assert.equal(levels.at(-2), "1850");
  await page.select("#play-level", levels[0]);
  await page.click("#new-game");
  // Moves dragged 0, 25 and 50 ms after the reply lands are all taken.
  const judge = new Chess();
  for (const delay of [0, 25, 50, 0]) {
    await page.waitForFunction(() => document.getElementById("play-status").textContent === "Your move.", { timeout: 60000, polling: "raf" });
    await new Promise((r) => setTimeout(r, delay));
    const move = choose(judge, judge.history().length);
    await drag_move(page, move);
    judge.move(move);
    await wait_reply(page, judge.history().length + 1);
    const moves = await main_moves(page);
    assert.equal(moves[judge.history().length - 1], move.from + move.to + (move.promotion ?? ""), `a drag ${delay} ms after the reply was taken`);
    const reply = moves.at(-1);
    judge.move({ from: reply.slice(0, 2), to: reply.slice(2, 4), promotion: reply[4] });
  }
  await page.screenshot({ path: path.join(shots, "play-desktop.png") });

  // Stepping back and forward, by keys, buttons and the move list; no move while looking back.
  const fens = [new Chess().fen()];
  for (const c = new Chess(); fens.length <= judge.history().length; fens.push(c.fen())) c.move(judge.history()[fens.length - 1]);
  await page.keyboard.press("ArrowLeft");
  await page.keyboard.press("ArrowLeft");
  assert.equal(await board_fen(page), fens.at(-3));
  assert.match(await status(page), /Looking back/);
  await page.click("#nav-first");
  assert.equal(await board_fen(page), fens[0]);
  await page.keyboard.press("ArrowRight");
  assert.equal(await board_fen(page), fens[1]);
  await page.evaluate(() => document.querySelectorAll("#play-moves .mv")[2].click());
  assert.equal(await board_fen(page), fens[3], "a click on the third move shows its position");
  await page.keyboard.press("End");
  assert.equal(await board_fen(page), fens.at(-1));
  assert.equal(await status(page), "Your move.");

  // Take back: the person's move and its reply go, and their evaluations with them.
  const points = () => page.$eval("#graph", (c) => Number(c.dataset.points));
  const before = await points();
  await page.click("#take-back");
  await page.waitForFunction(() => document.getElementById("play-status").textContent === "Your move.");
  assert.equal((await main_moves(page)).length, judge.history().length - 2);
  assert.ok((await points()) < before, "the graph drops the evaluation of the move taken back");
  judge.undo();
  judge.undo();

  // A hint: an arrow of a legal move.
  await page.click("#hint");
  await page.waitForFunction(() => /^Hint: /.test(document.getElementById("play-status").textContent), { timeout: 30000 });
  const arrow = await page.$eval("#board", (e) => e.dataset.arrows);
  assert.ok(judge.moves({ verbose: true }).some((m) => m.from + m.to === arrow.slice(0, 4)), `the hint ${arrow} is legal`);
  assert.ok(await page.$("#board .arrow"), "the hint is drawn as an arrow");
  await page.screenshot({ path: path.join(shots, "hint-desktop.png") });

  // The engine's name in the PGN is the one of the game's start.
  await page.select("#play-level", "1850");
  assert.match(await page.$eval("#pgn", (e) => e.value), new RegExp(`\\[Black "Morvane \\(level ${levels[0]}\\)"\\]`));

  // Reload: the game is still there, and goes on.
  const kept = await main_moves(page);
  await page.reload({ waitUntil: "load" });
  await engine_ready(page);
  assert.deepEqual(await main_moves(page), kept, "the game survives a reload");
  assert.equal(await board_fen(page), judge.fen());

  // The rest of the game, to its end or to a resignation; every reply legal.
  await page.select("#play-level", levels[0]);
  await play_game(page, judge, 120);
  if (!judge.isGameOver()) {
    await page.waitForFunction(() => document.getElementById("play-status").textContent === "Your move.");
    await page.click("#resign");
  }
  await page.waitForFunction(() => window.morvane_page.play.game.result !== "*", { timeout: 30000 });
  const end_status = await status(page);
  assert.match(end_status, /^(You win|Morvane wins|Draw) \(/);
  console.log(`game: ${judge.history().length} plies, ${end_status}`);
  await page.screenshot({ path: path.join(shots, "game-over-desktop.png") });

  // The finished game is kept: its PGN parses to the same moves; it can be deleted.
  await page.click("#tab-games");
  const entries = await page.evaluate(() => JSON.parse(localStorage.getItem("morvane.games")));
  assert.equal(entries.length, 1);
  const replay = new Chess();
  replay.loadPgn(entries[0].pgn);
  assert.deepEqual(replay.history(), judge.history(), "the kept PGN holds the game");
  assert.equal(await page.$$eval("#games li", (l) => l.length), 1);
  await page.screenshot({ path: path.join(shots, "games-desktop.png") });
  await page.click("#games li button:nth-of-type(1)"); // Open: in the Analyse tab
  assert.equal(await page.evaluate(() => window.morvane_page.mode), "analyse");
  await page.click("#tab-games");
  await page.click("#games li button:nth-of-type(4)"); // Delete
  assert.equal(await page.$$eval("#games li", (l) => l.length), 0);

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
    assert.equal(await page.$eval("#fen", (e) => e.getAttribute("aria-invalid")), "true");
    // Start does not analyse the old position while the box says another.
    await page.click("#analyse-start");
    assert.match(await status(page, "analyse-status"), why);
    assert.equal(await page.evaluate(() => window.morvane_page.analysis.running), false);
  }
  await page.screenshot({ path: path.join(shots, "refused-desktop.png") });

  // The evaluation bar shows the position shown and nothing older; it turns with the board.
  await type_fen(page, middle);
  assert.equal(await page.$eval("#eval-bar", (e) => e.dataset.score), "–");
  await page.select("#multipv", "3");
  await page.click("#analyse-start");
  await page.waitForFunction(() => document.querySelectorAll("#lines li").length === 3 && window.morvane_page.analysis.lines[0]?.depth >= 6, { timeout: 60000 });
  const line_depths = await page.$$eval("#lines li", (l) => l.map((li) => li.querySelector(".meta").textContent));
  const state_depths = await page.evaluate(() => window.morvane_page.analysis.lines.map((l) => `depth ${l.depth}`));
  assert.deepEqual(line_depths, state_depths, "each line shows its own depth");
  assert.match(await page.$eval("#eval-bar", (e) => e.dataset.score), /^[+-]?\d+\.\d\d$|^#-?\d+$/);
  assert.ok((await page.$$("#board .arrow")).length >= 1, "the best line is drawn as arrows");
  await page.click("#flip");
  assert.equal(await page.$eval("#eval-bar", (e) => e.classList.contains("flipped")), true);
  await page.screenshot({ path: path.join(shots, "analysis-desktop.png") });
  await page.click("#flip");

  // A move from an earlier position makes a variation; the first line stays.
  const best = await page.evaluate(() => window.morvane_page.analysis.lines[0].pv[0]);
  const other = new Chess(middle).moves({ verbose: true }).find((m) => m.from + m.to !== best && !m.promotion);
  await drag_move(page, { from: best.slice(0, 2), to: best.slice(2, 4) });
  await page.keyboard.press("ArrowLeft");
  assert.equal(await board_fen(page), middle);
  await drag_move(page, other);
  await page.waitForFunction(() => document.querySelectorAll("#analyse-moves .variation .mv").length === 1);
  assert.match(await status(page, "analyse-status"), /Analysing|variation/);
  assert.equal(await page.evaluate(() => window.morvane_page.analysis.game.root.children.length), 2, "both moves kept");
  await page.click("#analyse-stop");
  await page.screenshot({ path: path.join(shots, "variation-desktop.png") });

  // A game from a Black-to-move FEN: Black's move in Black's column; wide move numbers.
  const black_fen = "rnbqkbnr/pppp1ppp/8/4p3/6P1/5P2/PPPPP2P/RNBQKBNR b KQkq - 0 120";
  await type_fen(page, black_fen);
  await click_move(page, { from: "d8", to: "h4" });
  const rows = await page.$$eval("#analyse-moves > span", (cells) => cells.map((c) => c.textContent));
  assert.deepEqual(rows.slice(0, 3), ["120.", "…", "Qh4#"]);
  const clipped = await page.$eval("#analyse-moves .num", (e) => e.scrollWidth > e.clientWidth);
  assert.equal(clipped, false, "a three-digit move number is not cut");
  assert.equal(await page.$eval("#eval-bar", (e) => e.dataset.score), "0-1", "after the mate the bar shows the result");

  // Play from a position, as Black.
  await page.click("#tab-play");
  await page.select("#play-colour", "b");
  await page.click("#tab-analyse");
  await type_fen(page, middle);
  await page.click("#play-from-here");
  await wait_reply(page, 1);
  assert.equal(await page.$eval("#board", (e) => e.dataset.orientation), "b");
  assert.equal(await page.evaluate(() => window.morvane_page.play.game.root.fen), middle);
  await page.screenshot({ path: path.join(shots, "play-as-black-desktop.png") });

  // The dark theme.
  await page.select("#theme", "dark");
  await page.screenshot({ path: path.join(shots, "dark-desktop.png") });
  await page.select("#theme", "system");
  assert.deepEqual(errors.filter((e) => !/favicon/.test(e)), []);

  // ---- A clock: the engine plays from it; a flag falls ----
  await page.select("#play-colour", "b");
  const sent = [];
  await page.exposeFunction("record_line", (l) => sent.push(l));
  await page.evaluate(() => {
    const raw = window.morvane_page.ctx.engine.raw;
    const post = raw.postMessage.bind(raw);
    raw.postMessage = (line) => {
      window.record_line(line);
      post(line);
    };
  });
  await page.select("#play-tc", "3+2");
  await wait_reply(page, 1);
  const go = sent.filter((l) => l.startsWith("go ")).at(-1);
  assert.match(go, /^go wtime \d+ btime \d+ winc 2000 binc 2000$/, "the engine searches on its own clock");
  assert.equal(await page.$$eval(".player .clock:not([hidden])", (c) => c.length), 2, "both clocks shown");
  await page.screenshot({ path: path.join(shots, "clock-desktop.png") });
  // The person's time is cut to one and a half seconds: their flag falls.
  await page.evaluate(() => {
    const c = window.morvane_page.play.clock;
    c.left.b = 1500;
    c.since = Date.now();
  });
  await page.waitForFunction(() => window.morvane_page.play.game.result !== "*", { timeout: 10000 });
  assert.match(await status(page), /Morvane wins \(time forfeit\)/);
  await page.select("#play-tc", "none");

  // ---- Keyboard play: no mouse needed ----
  await page.select("#play-colour", "w");
  await page.waitForFunction(() => document.getElementById("play-status").textContent === "Your move.");
  // The board's move form, reached from anywhere with Shift+Alt+E: e2-e4, then Ng1-f3.
  for (const [from, to, plies] of [["e2", "e4", 2], ["g1", "f3", 4]]) {
  await page.waitForFunction(() => document.getElementById("play-status").textContent === "Your move.");
  await page.keyboard.down("Shift");
  await page.keyboard.down("Alt");
  await page.keyboard.press("KeyE");
  await page.keyboard.up("Alt");
  await page.keyboard.up("Shift");
  await page.keyboard.type(from);
  await page.keyboard.press("Tab");
  await page.keyboard.type(to);
  await page.keyboard.press("Enter");
  await wait_reply(page, plies);
  assert.equal((await main_moves(page))[plies - 2], from + to, `${from}-${to} typed into the board's move form`);
  }

  // ---- Offline: after the visit, with the network off, the page opens and plays ----
  await page.evaluate(() => navigator.serviceWorker.ready);
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null, { timeout: 20000 });
  await page.setOfflineMode(true);
  await page.click("#new-game");
  await page.reload({ waitUntil: "load" });
  await engine_ready(page);
  assert.equal(await page.$eval("body", (b) => b.dataset.engine), "ready", "the engine starts offline");
  await page.waitForFunction(() => document.getElementById("play-status").textContent === "Your move.");
  await click_move(page, { from: "d2", to: "d4" });
  await wait_reply(page, 2);
  await page.setOfflineMode(false);
  console.log("offline: opened and played");

  // ---- A site without the engine's module says so, and offers no move ----
  const fresh = await browser.createBrowserContext();
  const broken = await open_page(desktop_size, { context: fresh, address: `http://127.0.0.1:${broken_port}/` });
  assert.equal(await broken.page.$eval("body", (b) => b.dataset.engine), "failed");
  assert.match(await broken.page.$eval("#engine-state", (e) => e.textContent), /could not start.*morvane\.wasm/);
  assert.match(await status(broken.page), /engine could not start/);
  await broken.page.screenshot({ path: path.join(shots, "engine-missing-desktop.png") });
  await fresh.close();

  // ---- A phone: play, analysis, the games list ----
  const phone_context = await browser.createBrowserContext();
  const phone = await open_page(phone_size, { context: phone_context, settings: { level: levels[0], colour: "w", tc: "5+3", delay: "0" } });
  await play_game(phone.page, new Chess(), 3, drag_move);
  await phone.page.screenshot({ path: path.join(shots, "play-phone.png"), fullPage: true });
  await phone.page.click("#tab-analyse");
  await phone.page.click("#analyse-start");
  await phone.page.waitForFunction(() => document.querySelectorAll("#lines li").length === 3 && window.morvane_page.analysis.lines[0]?.depth >= 5, { timeout: 60000 });
  await phone.page.screenshot({ path: path.join(shots, "analysis-phone.png"), fullPage: true });
  await phone.page.click("#analyse-stop");
  const overflow = await phone.page.evaluate(() => document.documentElement.scrollWidth > window.innerWidth);
  assert.equal(overflow, false, "nothing wider than the phone's screen");
  assert.deepEqual(phone.errors, []);
  await phone_context.close();
  console.log(`screenshots: ${shots}`);
}

let failed = false;
try {
  await run();
  console.log("page test: passed");
} catch (error) {
  failed = true;
  console.error(error);
  for (const [i, page] of (await browser.pages()).entries()) {
    await page.screenshot({ path: path.join(shots, `failure-${i}.png`) }).catch(() => {});
    console.error(`page ${i}: ${await page.evaluate(() => JSON.stringify({ may_move: window.morvane_page?.controllers.play.may_move(), input: [window.morvane_page?.board.board.state.inputWhiteEnabled, window.morvane_page?.board.board.state.inputBlackEnabled], board_rules: window.morvane_page?.board.rules.fen(), play: document.getElementById("play-status")?.textContent, analyse: document.getElementById("analyse-status")?.textContent, engine: document.getElementById("engine-state")?.textContent })).catch(() => "?")}`);
  }
} finally {
  await browser.close();
  for (const s of servers) s.server.kill();
  rmSync(profile, { recursive: true, force: true });
  rmSync(broken_site, { recursive: true, force: true });
}
process.exit(failed ? 1 : 0);
