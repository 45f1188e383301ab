// The page in Chromium, Firefox ESR and WebKit (Debian's, through the harness in
// tests/browsers, which downloads no browser), served from loopback by a plain static server
// without isolation headers: a few moves against a level, every reply legal; analysis
// started, lines seen, stopped; the answer times to "isready" and "stop" during a search;
// screenshots of both views at a desktop size and at a phone's, saved beside the site. Each
// browser's lines say which engine path it took (engine.runtime: JSPI or Asyncify).
//   node page_test.mjs SITE_DIR [BROWSERS] [SCREENSHOT_DIR]
// BROWSERS: a comma-separated list of chromium, firefox, webkit (default all three).
// Needs `npm ci` here (chess.js) and in tests/browsers (the drivers).
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import path from "node:path";
import { Chess } from "chess.js";
import { browser_names, launch, serve } from "../browsers/browsers.mjs";

const [site, browsers_arg, shots_arg] = process.argv.slice(2);
// An executable's path in place of the list is Chromium, as this test once took it.
const browsers = !browsers_arg ? browser_names : browsers_arg.includes("/") ? ["chromium"] : browsers_arg.split(",");
const shots = shots_arg ?? path.join(path.dirname(path.resolve(site)), "screenshots");
mkdirSync(shots, { recursive: true });

const server = await serve(site);
const results = [];
for (const name of browsers) {
  let browser;
  const pages = [];
  try {
    browser = await launch(name);
    console.log(`== the page in ${name}`);
    const runtime = await run(browser, pages);
    results.push(`${name}: passed (${browser.version}, ${runtime})`);
  } catch (error) {
    console.error(error);
    results.push(`${name}: FAILED (${error.message.split("\n")[0]})`);
    // What the page showed when it failed.
    for (const [i, page] of pages.entries()) {
      await page.screenshot(path.join(shots, `${name}-failure-${i}.png`)).catch(() => {});
      const state = await page
        .evaluate(() => JSON.stringify({ status: document.querySelector(".status:not([hidden])")?.textContent, play: window.morvane_page?.play.game.history(), fen: window.morvane_page?.play.game.fen() }))
        .catch(() => "?");
      console.error(`${name} page ${i}: ${state}; errors: ${JSON.stringify(await page.errors().catch(() => "?"))}`);
    }
  } finally {
    await browser?.close();
  }
}
await server.close();
console.log(results.join("\n"));
const failed = results.filter((r) => r.includes("FAILED")).length;
console.log(`page test: ${results.length - failed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);

async function open_page(browser, pages, viewport) {
  const page = await browser.open(server.url, viewport);
  pages.push(page);
  await page.wait_for(() => document.getElementById("engine-state").textContent.includes("ready"), { timeout: 60000 });
  return page;
}

// Clicks the centre of a square of the board as the person sees it.
async function click_square(page, square, black_below) {
  const box = await page.bounding_box("#board svg");
  let file = square.charCodeAt(0) - 97;
  let rank = Number(square[1]) - 1;
  if (black_below) {
    file = 7 - file;
    rank = 7 - rank;
  }
  await page.click_at(box.x + ((file + 0.5) * box.width) / 8, box.y + ((7 - rank + 0.5) * box.height) / 8);
}

function history_of(page, which) {
  return page.evaluate((w) => window.morvane_page[w].game.history({ verbose: true }).map((m) => m.from + m.to + (m.promotion ?? "")), which);
}

async function play_moves(page, moves_wanted) {
  const judge = new Chess();
  for (let n = 0; n < moves_wanted; ++n) {
    // The person's move: a legal non-promotion move, played with two clicks.
    // As a person would: once the page says it is their move and the reply has landed.
    await page.wait_for(() => document.getElementById("play-status").textContent === "Your move.", { timeout: 60000 });
    await new Promise((r) => setTimeout(r, 400));
    const choices = judge.moves({ verbose: true }).filter((m) => !m.promotion);
    const move = choices[(n * 7) % choices.length];
    await click_square(page, move.from, false);
    await click_square(page, move.to, false);
    judge.move(move);
    // Morvane's reply: in the page's game within the think time (and the machine's delay).
    await page.wait_for((ply) => window.morvane_page.play.game.history().length >= ply || window.morvane_page.play.game.isGameOver(), { timeout: 60000 }, judge.history().length + 1);
    const history = await history_of(page, "play");
    assert.equal(history.length, judge.history().length + 1, "the page took the person's move and one reply");
    const reply = history.at(-1);
    // Throws on an illegal move.
    judge.move({ from: reply.slice(0, 2), to: reply.slice(2, 4), promotion: reply[4] });
    if (judge.isGameOver()) break;
  }
  return judge;
}

async function engine_answer_times(page) {
  // Lines sent to the page's engine during its analysis, timed to their answers.
  return page.evaluate(async () => {
    const engine = window.morvane_page.engine.worker;
    const time_answer = (line, prefix) =>
      new Promise((resolve) => {
        const sent = performance.now();
        const listener = (l) => {
          if (l.startsWith(prefix)) {
            engine.removeMessageListener(listener);
            resolve(performance.now() - sent);
          }
        };
        engine.addMessageListener(listener);
        engine.postMessage(line);
      });
    const isready = [];
    for (let i = 0; i < 3; ++i) {
      isready.push(await time_answer("isready", "readyok"));
      await new Promise((r) => setTimeout(r, 150));
    }
    return { isready, crossOriginIsolated: self.crossOriginIsolated };
  });
}

async function run(browser, pages) {
  const name = browser.name;
  const shot = (file) => path.join(shots, `${name}-${file}`);
  const desktop = await open_page(browser, pages, { width: 1366, height: 900 });
  const page = desktop;
  // Which engine the page runs: JSPI where the browser has it, Asyncify otherwise.
  const runtime = await page.evaluate(
    () => window.morvane_page.engine.worker?.runtime ?? `no engine.runtime; WebAssembly.Suspending is ${typeof WebAssembly.Suspending}`,
  );
  console.log(`engine path: ${runtime}`);
  // Level 1200, the person White.
  await page.select("#play-level", "1200");
  await page.click("#new-game");
  const judge = await play_moves(page, 4);
  console.log(`played: ${judge.history().join(" ")}`);
  await page.wait_for(() => document.getElementById("pgn").value.includes("1."));
  await page.screenshot(shot("play-desktop.png"));

  // Analysis of a middle game with three lines.
  await page.click("#tab-analyse");
  await page.evaluate(() => (document.getElementById("fen").value = "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R1BQKB1R w KQ - 0 9"));
  await page.click("#set-fen");
  await page.select("#multipv", "3");
  await page.click("#analyse-start");
  await page.wait_for(() => document.querySelectorAll("#lines li").length === 3 && window.morvane_page.analysis.lines[0]?.depth >= 6, { timeout: 60000 });
  const lines = await page.evaluate(() => [...document.querySelectorAll("#lines li")].map((li) => li.textContent));
  console.log(`analysis lines:\n  ${lines.join("\n  ")}`);
  for (const l of lines) assert.match(l, /^[+-]?\d+\.\d\d|^#-?\d+/);
  const times = await engine_answer_times(page);
  assert.equal(times.crossOriginIsolated, false, "a plain static server: no cross-origin isolation");
  await page.screenshot(shot("analysis-desktop.png"));
  const stop_ms = await page.evaluate(async () => {
    const sent = performance.now();
    document.getElementById("analyse-stop").click();
    await new Promise((resolve) => {
      const check = () => (window.morvane_page.engine.searching ? setTimeout(check, 1) : resolve());
      check();
    });
    return performance.now() - sent;
  });
  assert.equal(await page.evaluate(() => document.getElementById("analyse-status").textContent), "Stopped.");
  console.log(`${name} answer times: isready ${times.isready.map((t) => t.toFixed(0)).join("/")} ms, stop ${stop_ms.toFixed(0)} ms`);
  assert.deepEqual(await desktop.errors(), []);
  await desktop.close();

  // A phone's screen: the same two views.
  const phone = await open_page(browser, pages, { width: 390, height: 844, mobile: true });
  await phone.select("#play-level", "1000");
  await phone.click("#new-game");
  await play_moves(phone, 2);
  await phone.screenshot(shot("play-phone.png"), { full_page: true });
  await phone.click("#tab-analyse");
  await phone.click("#analyse-start");
  await phone.wait_for(() => document.querySelectorAll("#lines li").length === 3 && window.morvane_page.analysis.lines[0]?.depth >= 5, { timeout: 60000 });
  await phone.screenshot(shot("analysis-phone.png"), { full_page: true });
  await phone.click("#analyse-stop");
  assert.deepEqual(await phone.errors(), []);
  console.log(`screenshots: ${shots}`);
  return runtime;
}
