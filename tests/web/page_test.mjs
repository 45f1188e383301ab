// The page in Debian's Chromium (headless, driven by puppeteer-core, which downloads no
// browser), served from loopback by a plain static server without isolation headers:
// a few moves against a level, every reply legal; analysis started, lines seen, stopped;
// the answer times to "isready" and "stop" during a search; screenshots of both views at a
// desktop size and at a phone's, saved beside the site.
//   node page_test.mjs SITE_DIR CHROMIUM [SCREENSHOT_DIR]
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { Chess } from "chess.js";
import puppeteer from "puppeteer-core";

const [site, chromium, shots_arg] = process.argv.slice(2);
const shots = shots_arg ?? path.join(path.dirname(path.resolve(site)), "screenshots");
mkdirSync(shots, { recursive: true });

const server = spawn("python3", ["-u", "-m", "http.server", "0", "--bind", "127.0.0.1", "-d", site], { stdio: ["ignore", "pipe", "pipe"] });
const port = await new Promise((resolve, reject) => {
  server.stdout.on("data", (d) => {
    const m = String(d).match(/port (\d+)/);
    if (m) resolve(Number(m[1]));
  });
  server.on("exit", () => reject(new Error("the static server did not start")));
});
const profile = mkdtempSync(path.join(tmpdir(), "morvane-chromium-"));
const browser = await puppeteer.launch({
  executablePath: chromium,
  headless: true,
  userDataDir: profile,
  args: ["--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
         "--disable-component-update", "--disable-sync"],
});
let failed = false;
try {
  await run();
  console.log("page test: passed");
} catch (error) {
  failed = true;
  console.error(error);
  // What the page showed when it failed.
  for (const [i, page] of (await browser.pages()).entries()) {
    await page.screenshot({ path: path.join(shots, `failure-${i}.png`) }).catch(() => {});
    console.error(`page ${i}: ${await page.evaluate(() => JSON.stringify({ status: document.querySelector(".status:not([hidden])")?.textContent, play: window.morvane_page?.play.game.history(), fen: window.morvane_page?.play.game.fen() })).catch(() => "?")}`);
  }
} finally {
  await browser.close();
  server.kill();
  rmSync(profile, { recursive: true, force: true });
}
process.exit(failed ? 1 : 0);

async function open_page(viewport) {
  const page = await browser.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(String(e)));
  page.on("console", (m) => m.type() === "error" && errors.push(m.text()));
  await page.setViewport(viewport);
  await page.goto(`http://127.0.0.1:${port}/`, { waitUntil: "load" });
  await page.waitForFunction(() => document.getElementById("engine-state").textContent.includes("ready"), { timeout: 60000 });
  return { page, errors };
}

// Clicks the centre of a square of the board as the person sees it.
async function click_square(page, square, black_below) {
  const box = await (await page.$("#board svg")).boundingBox();
  let file = square.charCodeAt(0) - 97;
  let rank = Number(square[1]) - 1;
  if (black_below) {
    file = 7 - file;
    rank = 7 - rank;
  }
  await page.mouse.click(box.x + ((file + 0.5) * box.width) / 8, box.y + ((7 - rank + 0.5) * box.height) / 8);
}

function history_of(page, which) {
  return page.evaluate((w) => window.morvane_page[w].game.history({ verbose: true }).map((m) => m.from + m.to + (m.promotion ?? "")), which);
}

async function play_moves(page, moves_wanted) {
  const judge = new Chess();
  for (let n = 0; n < moves_wanted; ++n) {
    // The person's move: a legal non-promotion move, played with two clicks.
    // As a person would: once the page says it is their move and the reply has landed.
    await page.waitForFunction(() => document.getElementById("play-status").textContent === "Your move.", { timeout: 60000 });
    await new Promise((r) => setTimeout(r, 400));
    const choices = judge.moves({ verbose: true }).filter((m) => !m.promotion);
    const move = choices[(n * 7) % choices.length];
    await click_square(page, move.from, false);
    await click_square(page, move.to, false);
    judge.move(move);
    // Morvane's reply: in the page's game within the think time (and the machine's delay).
    await page.waitForFunction((ply) => window.morvane_page.play.game.history().length >= ply || window.morvane_page.play.game.isGameOver(), { timeout: 60000 }, judge.history().length + 1);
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

async function run() {
  const desktop = await open_page({ width: 1366, height: 900 });
  const page = desktop.page;
  // Level 1200, the person White.
  await page.select("#play-level", "1200");
  await page.click("#new-game");
  const judge = await play_moves(page, 4);
  console.log(`played: ${judge.history().join(" ")}`);
  await page.waitForFunction(() => document.getElementById("pgn").value.includes("1."));
  await page.screenshot({ path: path.join(shots, "play-desktop.png") });

  // Analysis of a middle game with three lines.
  await page.click("#tab-analyse");
  await page.$eval("#fen", (e) => (e.value = "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R1BQKB1R w KQ - 0 9"));
  await page.click("#set-fen");
  await page.select("#multipv", "3");
  await page.click("#analyse-start");
  await page.waitForFunction(() => document.querySelectorAll("#lines li").length === 3 && window.morvane_page.analysis.lines[0]?.depth >= 6, { timeout: 60000 });
  const lines = await page.$$eval("#lines li", (items) => items.map((li) => li.textContent));
  console.log(`analysis lines:\n  ${lines.join("\n  ")}`);
  for (const l of lines) assert.match(l, /^[+-]?\d+\.\d\d|^#-?\d+/);
  const times = await engine_answer_times(page);
  assert.equal(times.crossOriginIsolated, false, "a plain static server: no cross-origin isolation");
  await page.screenshot({ path: path.join(shots, "analysis-desktop.png") });
  const stop_ms = await page.evaluate(async () => {
    const sent = performance.now();
    document.getElementById("analyse-stop").click();
    await new Promise((resolve) => {
      const check = () => (window.morvane_page.engine.searching ? setTimeout(check, 1) : resolve());
      check();
    });
    return performance.now() - sent;
  });
  assert.equal(await page.$eval("#analyse-status", (e) => e.textContent), "Stopped.");
  console.log(`Chromium answer times: isready ${times.isready.map((t) => t.toFixed(0)).join("/")} ms, stop ${stop_ms.toFixed(0)} ms`);
  assert.deepEqual(desktop.errors, []);

  // A phone's screen: the same two views.
  const phone = await open_page({ width: 390, height: 844, isMobile: true, hasTouch: true, deviceScaleFactor: 2 });
  await phone.page.select("#play-level", "1000");
  await phone.page.click("#new-game");
  await play_moves(phone.page, 2);
  await phone.page.screenshot({ path: path.join(shots, "play-phone.png"), fullPage: true });
  await phone.page.click("#tab-analyse");
  await phone.page.click("#analyse-start");
  await phone.page.waitForFunction(() => document.querySelectorAll("#lines li").length === 3 && window.morvane_page.analysis.lines[0]?.depth >= 5, { timeout: 60000 });
  await phone.page.screenshot({ path: path.join(shots, "analysis-phone.png"), fullPage: true });
  await phone.page.click("#analyse-stop");
  assert.deepEqual(phone.errors, []);
  console.log(`screenshots: ${shots}`);
}
