// The game review in the page, in Chromium, Firefox ESR and WebKit (Debian's, through the
// harness in tests/browsers), served from loopback: a broken PGN; a PGN of two faulty games
// pasted, one picked and reviewed, its marks and accuracy shown, the better move as an arrow
// and in words, the graph, the move list, the keys and "next mistake" going there, the
// export read back; a 60-move game opened from a file, cancelled, then dropped and reviewed
// while the Analyse tab searches; the game just played handed over. Screenshots of a reviewed
// game at a desktop size and a phone's.
//   node review_page_test.mjs SITE_DIR [BROWSERS] [SCREENSHOT_DIR]
// BROWSERS: a comma-separated list of chromium, firefox, webkit (default all three).
// Needs `npm ci` here (chess.js) and in tests/browsers (the drivers).
import assert from "node:assert/strict";
import { mkdirSync, readFileSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { Chess } from "chess.js";
import { browser_names, driver_failed, launch, serve } from "../browsers/browsers.mjs";
import { read_pgn } from "../../web/src/review/pgn.js";

const [site, browsers_arg, shots_arg] = process.argv.slice(2);
const browsers = browsers_arg ? browsers_arg.split(",") : browser_names;
const shots = shots_arg ?? path.join(path.dirname(path.resolve(site)), "screenshots");
mkdirSync(shots, { recursive: true });
const here = path.dirname(fileURLToPath(import.meta.url));
function fixture(name) {
  return readFileSync(path.join(here, "review", name), "utf8");
}
// Small enough for a quick test, large enough for the engine to see the faults.
const NODES = 200000;

const server = await serve(site, process.env.MORVANE_STATIC_PORTS ? {} : { ports: [8170, 8189] });
const results = [];
for (const name of browsers) {
  for (let attempt = 1; ; ++attempt) {
    let browser;
    const pages = [];
    try {
      browser = await launch(name);
      console.log(`== the review in ${name}`);
      await run(browser, pages);
      results.push(`${name}: passed (${browser.version})${attempt > 1 ? " at the second try" : ""}`);
      break;
    } catch (error) {
      if (attempt === 1 && driver_failed(error)) {
        // The browser failed, not a check: said, with the driver's log, and run once more.
        console.log(`${name}: the browser or its driver failed (${error.message.split("\n")[0]}); its run is made again, once`);
        if (browser?.log) console.log(browser.log.slice(-4000));
        continue;
      }
      console.error(error);
      results.push(`${name}: FAILED (${error.message.split("\n")[0]})`);
      for (const [i, page] of pages.entries()) {
        await page.screenshot(path.join(shots, `${name}-review-failure-${i}.png`)).catch(() => {});
        console.error(`${name} page ${i}: ${await page.evaluate(() => document.querySelector("#review-status")?.textContent).catch(() => "?")}; ` +
          `errors: ${JSON.stringify(await page.errors().catch(() => "?"))}`);
      }
      if (browser?.log) console.error(browser.log.slice(-4000));
      break;
    } finally {
      await browser?.close();
    }
  }
}
await server.close();
console.log(results.join("\n"));
const failed = results.filter((r) => r.includes("FAILED")).length;
console.log(`review page test: ${results.length - failed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);

async function open_page(browser, pages, viewport) {
  const page = await browser.open(server.url, viewport);
  pages.push(page);
  await page.wait_for(() => window.morvane_page?.review, { timeout: 60000 });
  await page.evaluate((n) => void (window.morvane_page.review.state.nodes = n), NODES);
  await page.click("#tab-review");
  return page;
}

function text_of(page, selector) {
  return page.evaluate((s) => document.querySelector(s).textContent.trim(), selector);
}
function ply_of(page) {
  return page.evaluate(() => window.morvane_page.review.state.ply);
}
function sans(page) {
  return page.evaluate(() => [...document.querySelectorAll("#review-moves .review-san")].map((b) => b.textContent));
}

// The placement part of a FEN, read from the pieces the review board has drawn.
function drawn_placement(page) {
  return page.evaluate(() => {
    const at = {};
    for (const g of document.querySelectorAll("#review-board .pieces > [data-square]")) at[g.dataset.square] = g.dataset.piece;
    const ranks = [];
    for (let rank = 8; rank >= 1; --rank) {
      let row = "", empty = 0;
      for (const file of "abcdefgh") {
        const piece = at[file + rank];
        if (!piece) { ++empty; continue; }
        if (empty) row += empty;
        empty = 0;
        row += piece[0] === "w" ? piece[1].toUpperCase() : piece[1];
      }
      ranks.push(row + (empty || ""));
    }
    return ranks.join("/");
  });
}

async function review_and_wait(page) {
  await page.click("#review-start");
  await page.wait_for(() => /^reviewed/.test(document.querySelector("#review-status").textContent), { timeout: 180000 });
}

// A file handed to the page as a person's browser would: chosen in the file input, or dropped.
function give_file(page, how, text) {
  return page.evaluate((how, text) => {
    const data = new DataTransfer();
    data.items.add(new File([text], "game.pgn", { type: "application/x-chess-pgn" }));
    if (how === "open") {
      const input = document.querySelector("#review-file");
      input.files = data.files;
      input.dispatchEvent(new Event("change", { bubbles: true }));
    } else {
      document.querySelector("#review-panel").dispatchEvent(new DragEvent("drop", { dataTransfer: data, bubbles: true, cancelable: true }));
    }
  }, how, text);
}

async function run(browser, pages) {
  const page = await open_page(browser, pages, { width: 1280, height: 1000 });

  // A broken PGN: the message says where, and the game before it is kept.
  await page.set_value("#review-pgn", '[Event "ok"]\n1. e4 e5 *\n\n[Event "broken"]\n1. d4 Nf9 *');
  await page.click("#review-read");
  assert.match(await text_of(page, "#review-error"), /game 2, line 5, column 7, at "Nf9"/);
  assert.deepEqual(await page.evaluate(() => [...document.querySelectorAll("#review-choice option")].map((o) => o.textContent)),
    ["1. ? – ?, ok (1 moves)", "2. ? – ?, broken (1 moves, cut short)"]);

  // Two games with known faults, pasted; the first picked from the list.
  await page.set_value("#review-pgn", fixture("faults.pgn"));
  await page.click("#review-read");
  assert.equal(await page.evaluate(() => document.querySelector("#review-error").hidden), true);
  await page.select("#review-choice", "0");
  await review_and_wait(page);

  // 2... Qg5?? is the only mark, a blunder of Black's; both accuracies shown.
  const marks = await page.evaluate(() => [...document.querySelectorAll("#review-moves .review-san")].map((x) => [x.textContent, x.className.match(/mark-(\w+)/)?.[1] ?? null]));
  assert.deepEqual(marks, [["e4", null], ["e6", null], ["d4", null], ["Qg5??", "blunder"], ["Bxg5", null], ["Be7", null], ["Bxe7", null], ["Nxe7", null]]);
  const counts = [];
  for (const id of ["black-blunder", "black-mistake", "white-blunder"]) counts.push(await text_of(page, `#review-${id}`));
  assert.deepEqual(counts, ["1", "0", "0"]);
  const white_accuracy = parseFloat(await text_of(page, "#review-white-accuracy"));
  const black_accuracy = parseFloat(await text_of(page, "#review-black-accuracy"));
  assert.ok(white_accuracy > black_accuracy && black_accuracy > 0 && white_accuracy <= 100, `${white_accuracy} ${black_accuracy}`);
  // The graph: one point per move, the blunder's in its colour.
  assert.deepEqual(await page.evaluate(() => [...document.querySelectorAll("#review-graph circle")].map((x) => x.getAttribute("class"))),
    ["review-point", "review-point", "review-point", "review-point mark-blunder", "review-point", "review-point", "review-point", "review-point"]);

  // "Next mistake" for Black goes to it: the better move as an arrow and its line in words.
  await page.click("#review-first");
  await page.click("#review-black-next");
  assert.equal(await ply_of(page), 4);
  assert.match(await text_of(page, "#review-move"), /^2… Qg5\?\? \([^)]+\): blunder, the expected score fell from \d+ to \d+\. Better: 2… \S+/);
  const arrows = await page.evaluate(() => [...document.querySelectorAll("#review-board .arrow")].map((a) => a.getAttribute("data-arrow")));
  const best = await page.evaluate(() => window.morvane_page.review.state.verdicts[3].best);
  assert.deepEqual(arrows, [best.slice(0, 4)]);
  assert.equal(await drawn_placement(page), await page.evaluate(() => window.morvane_page.review.state.fens[4].split(" ")[0]));
  await page.screenshot(path.join(shots, `${browser.name}-review-desktop.png`), { full_page: true });

  // A click on the graph, on a move and the arrow keys go there.
  const box = await page.bounding_box("#review-graph");
  await page.click_at(box.x + ((5 + (590 * 2) / 8) * box.width) / 600, box.y + box.height / 2);
  assert.equal(await ply_of(page), 2);
  await page.click('#review-moves [data-ply="7"]');
  assert.equal(await ply_of(page), 7);
  // (on the move itself: Safari's kind of WebKit gives a clicked button no focus)
  await page.evaluate(() => document.querySelector("#review-moves .current").dispatchEvent(new KeyboardEvent("keydown", { key: "ArrowLeft", bubbles: true })));
  assert.equal(await ply_of(page), 6);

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
  assert.equal(await page.evaluate(() => document.querySelector("#review-download").disabled), false);

  // The mate in one missed, from a FEN: a blunder, and the forced 2... Kh7 unmarked.
  await page.select("#review-choice", "1");
  await review_and_wait(page);
  assert.deepEqual(await sans(page), ["h3??", "h6", "Rd8+", "Kh7"]);

  // A 60-move game opened from a file, cancelled; then dropped, and reviewed while the
  // Analyse tab searches with the page's own engine.
  await give_file(page, "open", fixture("game60.pgn"));
  await page.wait_for(() => document.querySelectorAll("#review-moves .review-san").length === 120);
  await page.click("#review-start");
  await page.wait_for(() => document.querySelector("#review-progress").value >= 5, { timeout: 60000 });
  await page.click("#review-cancel");
  await page.wait_for(() => /^cancelled after/.test(document.querySelector("#review-status").textContent));
  const stopped_at = await page.evaluate(() => document.querySelector("#review-progress").value);
  await new Promise((r) => setTimeout(r, 300));
  assert.equal(await page.evaluate(() => document.querySelector("#review-progress").value), stopped_at);

  await page.evaluate(() => void (document.querySelector("#review-pgn").value = ""));
  await give_file(page, "drop", fixture("game60.pgn"));
  await page.wait_for(() => /not reviewed yet/.test(document.querySelector("#review-status").textContent));
  assert.match(await page.evaluate(() => document.querySelector("#review-pgn").value), /^\[Event "Morvane 1500 against itself"\]/);
  await page.click("#review-start");
  await page.click("#tab-analyse");
  await page.click("#analyse-start");
  await page.wait_for(() => document.querySelectorAll("#lines li").length > 0, { timeout: 60000 });
  await page.click("#analyse-stop");
  await page.click("#tab-review");
  await page.wait_for(() => /^reviewed/.test(document.querySelector("#review-status").textContent), { timeout: 300000 });
  assert.equal(await page.evaluate(() => window.morvane_page.review.state.verdicts.filter(Boolean).length), 121);
  await page.click("#review-white-next");
  await page.screenshot(path.join(shots, `${browser.name}-review-60-desktop.png`), { full_page: true });

  // The reviews are kept: after a reload one opens again, marks and all, without searching.
  await page.evaluate(() => void setTimeout(() => location.reload(), 0));
  await new Promise((r) => setTimeout(r, 500));
  await page.wait_for(() => window.morvane_page?.review && document.querySelector("#review-kept").options.length > 1, { timeout: 60000 });
  await page.click("#tab-review");
  const kept = await page.evaluate(() => [...document.querySelectorAll("#review-kept option")].filter((o) => o.value).map((o) => [o.value, o.textContent]));
  assert.equal(kept.length, 3, JSON.stringify(kept));
  await page.select("#review-kept", kept.find(([, text]) => text.startsWith("Queen taker"))[0]);
  assert.deepEqual((await sans(page))[3], "Qg5??");
  assert.equal(await text_of(page, "#review-black-blunder"), "1");
  assert.match(await text_of(page, "#review-status"), /^a kept review of /);
  assert.match(await page.evaluate(() => window.morvane_page.review.export_text()), /Qg5 \$4/);

  // The reviewed games are in the page's list of games too, each once; its Review button shows
  // the marks again without searching.
  await page.set_value("#review-pgn", "1. d4 d5 *");
  await page.click("#review-read");
  await page.click("#tab-games");
  const listed = await page.evaluate(() => [...document.querySelectorAll("#games .title")].map((t) => t.textContent));
  assert.equal(listed.filter((t) => t.startsWith("Queen taker – Queen leaver")).length, 1, JSON.stringify(listed));
  assert.equal(listed.length, 3, JSON.stringify(listed));
  await page.evaluate(() => [...document.querySelectorAll("#games li")].find((li) => li.querySelector(".title").textContent.startsWith("Queen taker"))
    .querySelector('button[aria-label^="review"]').click());
  await page.wait_for(() => /^a kept review of /.test(document.querySelector("#review-status").textContent));
  assert.equal(await page.evaluate(() => window.morvane_page.mode), "review");
  assert.equal((await sans(page))[3], "Qg5??");
  assert.equal(await page.evaluate(() => window.morvane_page.review.state.running), null);
  assert.match(await page.evaluate(() => window.morvane_page.review.export_text()), /Qg5 \$4/);

  // The game just played goes to the review with its moves.
  await page.click("#tab-play");
  await page.wait_for(() => window.morvane_page.controllers.play.may_move(), { timeout: 60000 });
  assert.ok(await page.evaluate(() => window.morvane_page.controllers.play.human_move({ from: "e2", to: "e4" })));
  await page.click("#review-this-game");
  assert.equal(await page.evaluate(() => document.querySelector("#review-panel").hidden), false);
  assert.equal((await sans(page))[0], "e4");
  assert.deepEqual(await page.errors(), []);
  // (WebKit's driver holds one page at a time)
  await page.close();
  pages.splice(pages.indexOf(page), 1);

  // A phone: the faulty game reviewed, its blunder shown, nothing wider than the screen.
  const phone = await open_page(browser, pages, { width: 390, height: 844, mobile: true });
  await phone.set_value("#review-pgn", fixture("faults.pgn"));
  await phone.click("#review-read");
  await review_and_wait(phone);
  await phone.click("#review-black-next");
  const [width, inner] = await phone.evaluate(() => [document.documentElement.scrollWidth, window.innerWidth]);
  assert.ok(width <= inner, `the page is ${width} pixels wide in a window of ${inner}`);
  // Nor does anything stick out of the review's panel (buttons once did, past its border).
  const outside = await phone.evaluate(() => {
    const edge = document.getElementById("review-panel").getBoundingClientRect().right;
    return [...document.querySelectorAll("#review-panel *")]
      .filter((e) => e.getClientRects().length && e.getBoundingClientRect().right > edge + 0.5)
      .map((e) => `${e.tagName.toLowerCase()}${e.id ? "#" + e.id : ""}${e.className && typeof e.className === "string" ? "." + e.className.split(" ")[0] : ""}`);
  });
  assert.deepEqual(outside, [], "everything inside the review's panel");
  await phone.screenshot(path.join(shots, `${browser.name}-review-phone.png`), { full_page: true });
  assert.deepEqual(await phone.errors(), []);
}
