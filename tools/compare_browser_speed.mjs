// Nodes per second of the package in a browser (createEngine in a page, as a user has it)
// against the native Release build, side by side: RUNS rounds, each a fresh native engine
// then a fresh page engine, "go depth DEPTH" from the start position. Prints every run, the
// best and the median of each side, their ratios, and which path the page took (JSPI or
// Asyncify). On a shared machine noise only ever slows a run down: quote the best runs.
//
//   node tools/compare_browser_speed.mjs [--browser chromium|firefox] [--runs 5] [--depth 12]
//        [--port 8100] [--native build/morvane] [--package wasm] [--jspi off]
//
// --jspi off serves a worker.js that takes the Asyncify path whatever the browser has.
// Needs build/morvane (the README's first command), wasm/ built (wasm/build.sh), the browser
// (Debian's chromium or firefox-esr) and puppeteer-core from tests/web (npm ci there).
import { spawn } from "node:child_process";
import { readFile } from "node:fs/promises";
import { createServer } from "node:http";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import path from "node:path";
import { createInterface } from "node:readline";
import { mkdtempSync, rmSync } from "node:fs";

const root = path.resolve(path.dirname(new URL(import.meta.url).pathname), "..");
const settings = { browser: "chromium", runs: "5", depth: "12", port: "8100", native: "build/morvane", package: "wasm", jspi: "on" };
const argv = process.argv.slice(2);
for (let i = 0; i < argv.length; i += 2) settings[argv[i].replace(/^--/, "")] = argv[i + 1];
const runs = Number(settings.runs);
const go = `go depth ${Number(settings.depth)}`;
const package_dir = path.resolve(root, settings.package);
const puppeteer = createRequire(path.join(root, "tests/web/package.json"))("puppeteer-core");

// The last report of the finished search: its nodes and the engine's own nodes per second.
function summary(lines) {
  const last = lines.filter((l) => /^info .*\bnps \d+/.test(l) && /\bnodes \d+/.test(l)).at(-1);
  return { nodes: Number(last.match(/\bnodes (\d+)/)[1]), nps: Number(last.match(/\bnps (\d+)/)[1]) };
}

function native_run() {
  return new Promise((resolve) => {
    const child = spawn(path.resolve(root, settings.native), [], { stdio: ["pipe", "pipe", "ignore"] });
    const lines = [];
    createInterface({ input: child.stdout }).on("line", (line) => {
      lines.push(line);
      if (line.startsWith("bestmove")) {
        child.stdin.end("quit\n");
        resolve(summary(lines));
      }
    });
    child.stdin.write(`uci\nisready\nposition startpos\n${go}\n`);
  });
}

const page = `<!doctype html><meta charset="utf-8"><script type="module">
import { createEngine } from "./morvane/index.js";
window.search = async (go) => {
  const engine = await createEngine();
  const lines = [];
  const done = new Promise((resolve) => engine.addMessageListener((line) => {
    lines.push(line);
    if (line.startsWith("bestmove")) resolve();
  }));
  for (const line of ["uci", "isready", "position startpos", go]) engine.postMessage(line);
  await done;
  engine.postMessage("quit");
  await engine.exited;
  return { lines, runtime: engine.runtime };
};
window.ready = true;
</script>`;
const types = { ".js": "text/javascript", ".wasm": "application/wasm", ".html": "text/html" };
const server = createServer(async (request, response) => {
  const url = new URL(request.url, "http://localhost");
  try {
    let body = url.pathname === "/" ? page : await readFile(path.join(package_dir, url.pathname.replace(/^\/morvane\//, "")));
    if (url.pathname === "/morvane/worker.js" && settings.jspi === "off") body = String(body).replace("const jspi = has_jspi();", "const jspi = false;");
    response.writeHead(200, { "content-type": types[path.extname(url.pathname)] ?? "text/html" });
    response.end(body);
  } catch {
    response.writeHead(404);
    response.end();
  }
});
await new Promise((resolve) => server.listen(Number(settings.port), "127.0.0.1", resolve));

const profile = mkdtempSync(path.join(tmpdir(), "morvane-speed-"));
const firefox = settings.browser === "firefox";
const browser = await puppeteer.launch({
  browser: firefox ? "firefox" : "chrome",
  executablePath: firefox ? "/usr/bin/firefox-esr" : "/usr/bin/chromium",
  headless: true,
  userDataDir: profile,
  args: firefox ? [] : ["--no-sandbox"],
});
const tab = await browser.newPage();
await tab.goto(`http://127.0.0.1:${settings.port}/`);
await tab.waitForFunction(() => window.ready === true);

const sides = { native: [], page: [] };
let runtime = "";
for (let i = 1; i <= runs; ++i) {
  const n = await native_run();
  const result = await tab.evaluate((go) => window.search(go), go);
  runtime = result.runtime;
  const w = summary(result.lines);
  if (n.nodes !== w.nodes) console.log(`run ${i}: node counts differ, native ${n.nodes}, page ${w.nodes}`);
  console.log(`run ${i}: native ${n.nps} nodes/s, ${settings.browser} (${runtime}) ${w.nps} nodes/s`);
  sides.native.push(n.nps);
  sides.page.push(w.nps);
}
await browser.close();
server.close();
rmSync(profile, { recursive: true, force: true });

const stats = (a) => {
  const s = [...a].sort((x, y) => x - y);
  return { best: s.at(-1), median: s[Math.floor((s.length - 1) / 2)] };
};
const n = stats(sides.native);
const w = stats(sides.page);
console.log(`native: best ${n.best}, median ${n.median} nodes/s`);
console.log(`${settings.browser} (${runtime}): best ${w.best}, median ${w.median} nodes/s`);
console.log(`${settings.browser}/native: best ${(w.best / n.best).toFixed(3)}, median ${(w.median / n.median).toFixed(3)}`);
