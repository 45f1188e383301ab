// How long the game review takes in Chromium with its processor slowed four times (as on a
// modest phone): a benchmark, not a test. Serves the engine's package, the review's modules
// and chess.js from loopback, reviews each PGN's first game there and prints the time.
//   node review_timing.mjs PACKAGE_DIR CHROMIUM NODES PGN... [--runs N] [--port P] [--throttle T]
import { spawn } from "node:child_process";
import { cpSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync, mkdirSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import puppeteer from "puppeteer-core";

const args = process.argv.slice(2);
const option = (name, fallback) => {
  const at = args.indexOf(name);
  if (at < 0) return fallback;
  const [, value] = args.splice(at, 2);
  return Number(value);
};
const runs = option("--runs", 3);
const port = option("--port", 8170);
const throttle = option("--throttle", 4);
const [package_dir, chromium, nodes_arg, ...pgns] = args;
const nodes = Number(nodes_arg);
const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");

const site = mkdtempSync(path.join(tmpdir(), "morvane-review-timing-"));
// The package's browser files: its modules and both engine modules (JSPI takes the other).
for (const f of readdirSync(package_dir))
  if (f.endsWith(".wasm") || (f.endsWith(".js") && !f.startsWith("node"))) cpSync(path.join(package_dir, f), path.join(site, "morvane", f));
cpSync(path.join(root, "web/src/review"), path.join(site, "review"), { recursive: true });
mkdirSync(path.join(site, "vendor"), { recursive: true });
cpSync(path.join(root, "tests/web/node_modules/chess.js/dist/esm/chess.js"), path.join(site, "vendor/chess.js"));
writeFileSync(path.join(site, "index.html"), `<!doctype html><meta charset="utf-8">
<script type="importmap">{ "imports": { "chess.js": "./vendor/chess.js" } }</script>
<script type="module">
import { createEngine } from "./morvane/index.js";
import { read_pgn } from "./review/pgn.js";
import { review_game } from "./review/runner.js";
window.time_review = async (pgn, nodes) => {
  const engine = await createEngine();
  await engine.search({ depth: 1 });
  const game = read_pgn(pgn).games[0];
  const start = performance.now();
  let n = 0;
  for await (const _ of review_game(engine, game.start_fen, game.moves.map((m) => m.uci), { nodes })) ++n;
  const ms = performance.now() - start;
  engine.terminate();
  return { ms, positions: n, moves: game.moves.length };
};
window.ready = true;
</script>`);

const server = spawn("python3", ["-m", "http.server", String(port), "--bind", "127.0.0.1", "-d", site], { stdio: "ignore" });
const profile = mkdtempSync(path.join(tmpdir(), "morvane-chromium-"));
const browser = await puppeteer.launch({
  executablePath: chromium,
  headless: true,
  userDataDir: profile,
  args: ["--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-background-networking"],
});
try {
  const page = await browser.newPage();
  for (let tries = 0; ; ++tries) {
    try {
      await page.goto(`http://127.0.0.1:${port}/`);
      break;
    } catch (error) {
      if (tries > 20) throw error;
      await new Promise((r) => setTimeout(r, 200));
    }
  }
  await page.waitForFunction(() => window.ready);
  await page.emulateCPUThrottling(throttle);
  for (const pgn of pgns) {
    const times = [];
    let last;
    for (let r = 0; r < runs; ++r) {
      last = await page.evaluate((text, n) => window.time_review(text, n), readFileSync(pgn, "utf8"), nodes);
      times.push(last.ms / 1000);
    }
    times.sort((a, b) => a - b);
    console.log(`${path.basename(pgn)}: ${last.moves} moves, ${last.positions} positions, ${nodes} nodes each, CPU slowed x${throttle}: ` +
      `best ${times[0].toFixed(1)} s, median ${times[Math.floor(times.length / 2)].toFixed(1)} s (${runs} runs)`);
  }
} finally {
  await browser.close();
  server.kill();
  rmSync(profile, { recursive: true, force: true });
  rmSync(site, { recursive: true, force: true });
}
