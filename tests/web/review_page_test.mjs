// The game review in the page, in Debian's Chromium (headless, puppeteer-core), served from
// loopback: a PGN of two faulty games typed in, one picked and reviewed, its marks and
// accuracy shown, the better move as an arrow and in words, the graph and "next mistake"
// going there, the export read back; a 60-move game opened from a file and dropped,
// cancelled and reviewed again while the Analyse tab runs; a broken PGN; the game just
// played handed over. Screenshots at a desktop size and a phone's.
//   node review_page_test.mjs SITE_DIR CHROMIUM [SCREENSHOT_DIR] [--port P]
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { mkdirSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { Chess } from "chess.js";
import puppeteer from "puppeteer-core";
import { read_pgn } from "../../web/src/review/pgn.js";

const args = process.argv.slice(2);
const port_at = args.indexOf("--port");
const port = port_at >= 0 ? Number(args.splice(port_at, 2)[1]) : 8171;
const [site, chromium, shots_arg] = args;
const shots = shots_arg ?? path.join(path.dirname(path.resolve(site)), "screenshots");
mkdirSync(shots, { recursive: true });
const here = path.dirname(fileURLToPath(import.meta.url));
const fixture = (name) => path.join(here, "review", name);
// Small enough for a quick test, large enough for the engine to see the faults.
const NODES = 200000;

const server = spawn("python3", ["-m", "http.server", String(port), "--bind", "127.0.0.1", "-d", site], { stdio: "ignore" });
const profile = mkdtempSync(path.join(tmpdir(), "morvane-chromium-"));
const browser = await puppeteer.launch({
  executablePath: chromium,
  headless: true,
  userDataDir: profile,
  args: ["--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-background-networking", "--disable-component-update", "--disable-sync"],
});
let failed = false;
try {
  await run();
  console.log("review page test: passed");
} catch (error) {
  failed = true;
  console.error(error);
  for (const [i, page] of (await browser.pages()).entries())
    await page.screenshot({ path: path.join(shots, `review-failure-${i}.png`), fullPage: true }).catch(() => {});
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
  for (let tries = 0; ; ++tries) {
    try {
      await page.goto(`http://127.0.0.1:${port}/`, { waitUntil: "load" });
      break;
    } catch (error) {
      if (tries > 30) throw error;
      await new Promise((r) => setTimeout(r, 200));
    }
  }
  await page.waitForFunction(() => window.morvane_page?.review);
  await page.evaluate((n) => (window.morvane_page.review.state.nodes = n), NODES);
  await page.click("#tab-review");
  return { page, errors };
}

function text_of(page, selector) {
  return page.$eval(selector, (e) => e.textContent.trim());
}

async function review_and_wait(page) {
  await page.click("#review-start");
  await page.waitForFunction(() => /^reviewed/.test(document.querySelector("#review-status").textContent), { timeout: 120000 });
}

async function run() {
  const { page, errors } = await open_page({ width: 1280, height: 1000 });

  // A broken PGN: the message says where, and the game before it is kept.
  await page.type("#review-pgn", '[Event "ok"]\n1. e4 e5 *\n\n[Event "broken"]\n1. d4 Nf9 *');
  await page.click("#review-read");
  assert.match(await text_of(page, "#review-error"), /game 2, line 5, column 7, at "Nf9"/);
  assert.deepEqual(await page.$$eval("#review-choice option", (o) => o.map((x) => x.textContent)),
    ["1. ? – ?, ok (1 moves)", "2. ? – ?, broken (1 moves, cut short)"]);

  // Two games with known faults, typed in; the first picked from the list.
  await page.$eval("#review-pgn", (e) => (e.value = ""));
  await page.type("#review-pgn", readFileSync(fixture("faults.pgn"), "utf8"));
  await page.click("#review-read");
  assert.equal(await page.$eval("#review-error", (e) => e.hidden), true);
  await page.select("#review-choice", "0");
  await review_and_wait(page);

  // 2... Qg5?? is the only mark, a blunder of Black's; both accuracies shown.
  const marks = await page.$$eval("#review-moves .review-san", (b) => b.map((x) => [x.textContent, x.className.match(/mark-(\w+)/)?.[1] ?? null]));
  assert.deepEqual(marks, [["e4", null], ["e6", null], ["d4", null], ["Qg5??", "blunder"], ["Bxg5", null], ["Be7", null], ["Bxe7", null], ["Nxe7", null]]);
  assert.deepEqual(await Promise.all(["black-blunder", "black-mistake", "white-blunder"].map((id) => text_of(page, `#review-${id}`))), ["1", "0", "0"]);
  const white_accuracy = parseFloat(await text_of(page, "#review-white-accuracy"));
  const black_accuracy = parseFloat(await text_of(page, "#review-black-accuracy"));
  assert.ok(white_accuracy > black_accuracy && black_accuracy > 0 && white_accuracy <= 100, `${white_accuracy} ${black_accuracy}`);
  // The graph: one point per move, the blunder's in its colour.
  assert.deepEqual(await page.$$eval("#review-graph circle", (c) => c.map((x) => x.getAttribute("class"))),
    ["review-point", "review-point", "review-point", "review-point mark-blunder", "review-point", "review-point", "review-point", "review-point"]);

  // "Next mistake" for Black goes to it: the better move as an arrow and its line in words.
  await page.click("#review-first");
  await page.click("#review-black-next");
  assert.equal(await page.evaluate(() => window.morvane_page.review.state.ply), 4);
  assert.match(await text_of(page, "#review-move"), /^2… Qg5\?\? \([^)]+\): blunder, the expected score fell from \d+ to \d+\. Better: 2… \S+/);
  const arrows = await page.$$eval("#review-board .arrow", (a) => a.map((x) => x.getAttribute("data-arrow")));
  assert.equal(arrows.length, 1);
  assert.equal(arrows[0], (await page.evaluate(() => window.morvane_page.review.state.verdicts[3].best)).slice(0, 4));
  await page.screenshot({ path: path.join(shots, "review-desktop.png"), fullPage: true });

  // A click on the graph and on a move goes there.
  const box = await (await page.$("#review-graph")).boundingBox();
  await page.mouse.click(box.x + 5 + (590 * 2) / 8 * (box.width / 600), box.y + box.height / 2);
  assert.equal(await page.evaluate(() => window.morvane_page.review.state.ply), 2);
  await page.click('#review-moves [data-ply="7"]');
  assert.equal(await page.evaluate(() => window.morvane_page.review.state.ply), 7);
  await page.keyboard.press("ArrowLeft");
  assert.equal(await page.evaluate(() => window.morvane_page.review.state.ply), 6);

  // The export: the blunder's NAG, the better move as a variation, the scores; it reads
  // back in our reader (the whole tree) and in chess.js (the main line).
  const exported = await page.evaluate(() => window.morvane_page.review.export_text());
  const [back] = read_pgn(exported).games;
  assert.equal(back.error, undefined);
  assert.deepEqual(back.moves[3].nags, [4]);
  assert.ok(back.moves[3].variations[0].length >= 1);
  assert.ok(back.moves.every((m) => /\[%eval (-?\d+\.\d\d|#-?\d+)\]/.test(m.comments[0])), exported);
  const other = new Chess();
  other.loadPgn(exported);
  assert.deepEqual(other.history(), back.moves.map((m) => m.san));
  assert.equal(await page.$eval("#review-download", (b) => b.disabled), false);

  // The mate in one missed, from a FEN: a blunder, and the forced 2... Kh7 unmarked.
  await page.select("#review-choice", "1");
  await review_and_wait(page);
  assert.deepEqual(await page.$$eval("#review-moves .review-san", (b) => b.map((x) => x.textContent)), ["h3??", "h6", "Rd8+", "Kh7"]);

  // A 60-move game from a file, cancelled, then from a drop and reviewed while the Analyse
  // tab searches with the page's own engine.
  const input = await page.$("#review-file");
  await input.uploadFile(fixture("game60.pgn"));
  await page.waitForFunction(() => document.querySelectorAll("#review-moves .review-san").length === 120);
  await page.click("#review-start");
  await page.waitForFunction(() => document.querySelector("#review-progress").value >= 5);
  await page.click("#review-cancel");
  await page.waitForFunction(() => /^cancelled after/.test(document.querySelector("#review-status").textContent));
  const stopped_at = await page.$eval("#review-progress", (p) => p.value);
  await new Promise((r) => setTimeout(r, 300));
  assert.equal(await page.$eval("#review-progress", (p) => p.value), stopped_at);

  await page.evaluate(async (text) => {
    const data = new DataTransfer();
    data.items.add(new File([text], "game60.pgn", { type: "application/x-chess-pgn" }));
    document.querySelector("#review-view").dispatchEvent(new DragEvent("drop", { dataTransfer: data, bubbles: true, cancelable: true }));
  }, readFileSync(fixture("game60.pgn"), "utf8"));
  await page.waitForFunction(() => /not reviewed yet/.test(document.querySelector("#review-status").textContent));
  await page.click("#review-start");
  await page.click("#tab-analyse");
  await page.click("#analyse-start");
  await page.waitForFunction(() => document.querySelectorAll("#lines li").length > 0, { timeout: 30000 });
  await page.click("#analyse-stop");
  await page.click("#tab-review");
  await page.waitForFunction(() => /^reviewed/.test(document.querySelector("#review-status").textContent), { timeout: 120000 });
  assert.equal(await page.evaluate(() => window.morvane_page.review.state.verdicts.filter(Boolean).length), 121);
  await page.screenshot({ path: path.join(shots, "review-60-desktop.png"), fullPage: true });

  // The game just played goes to the review with its moves.
  await page.click("#tab-play");
  await page.evaluate(() => {
    window.morvane_page.play.game.move("e4");
  });
  await page.click("#review-this-game");
  assert.equal(await page.$eval("#review-view", (v) => v.hidden), false);
  assert.deepEqual(await page.$$eval("#review-moves .review-san", (b) => b.map((x) => x.textContent)).then((m) => m.slice(0, 1)), ["e4"]);

  assert.deepEqual(errors, []);
  await page.close();

  // A phone: the faulty game reviewed, its blunder shown.
  const phone = await open_page({ width: 390, height: 844, isMobile: true, hasTouch: true });
  await phone.page.$eval("#review-pgn", (e, text) => {
    e.value = text;
  }, readFileSync(fixture("faults.pgn"), "utf8"));
  await phone.page.click("#review-read");
  await review_and_wait(phone.page);
  await phone.page.click("#review-black-next");
  const width = await phone.page.evaluate(() => document.documentElement.scrollWidth);
  assert.ok(width <= 390, `the page is ${width} pixels wide on a phone`);
  await phone.page.screenshot({ path: path.join(shots, "review-phone.png"), fullPage: true });
  assert.deepEqual(phone.errors, []);
}
