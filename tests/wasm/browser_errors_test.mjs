// createEngine() in a browser page, unbundled, from a loopback server that can break the
// install: the path the worker takes (JSPI where the browser has it, Asyncify otherwise)
// and that the page downloads only the module it runs, and a rejection that says what
// failed when a module answers 404, when a server's page comes in its place, and when the
// worker itself is not there.
//   node browser_errors_test.mjs PACKAGE_DIR BROWSER_PATH [chromium|firefox]
// puppeteer-core comes from beside this file or from tests/web (npm ci there); the server
// listens on 127.0.0.1, port MORVANE_TEST_PORT (8110 by default).
import assert from "node:assert/strict";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { createServer } from "node:http";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, before, test } from "node:test";

const [package_dir, browser_path, kind = "chromium"] = process.argv.slice(2);
const puppeteer = await import("puppeteer-core").catch(() => createRequire(new URL("../web/package.json", import.meta.url))("puppeteer-core"));
const port = Number(process.env.MORVANE_TEST_PORT ?? 8110);

const page = `<!doctype html><meta charset="utf-8"><script type="module">
import { createEngine } from "./morvane/index.js";
window.start = async (options) => {
  const sent = performance.now();
  try {
    const engine = await createEngine(options);
    const uciok = new Promise((resolve) => engine.addMessageListener((l) => l.startsWith("uciok") && resolve(l)));
    engine.postMessage("uci");
    const answer = await uciok;
    engine.postMessage("quit");
    return { runtime: engine.runtime, answer, exit: await engine.exited };
  } catch (error) {
    return { error: error instanceof Error, message: String(error?.message), ms: performance.now() - sent };
  }
};
</script>`;

// /CASE/index.html and /CASE/morvane/FILE: the package as a case serves it.
const cases = {
  ok: (file, bytes) => bytes,
  asyncify: (file, bytes) => (file === "worker.js" ? `WebAssembly.Suspending = undefined;\n${bytes}` : bytes),
  missing: (file, bytes) => (file.endsWith(".wasm") ? null : bytes),
  page: (file, bytes) => (file.endsWith(".wasm") ? "<!doctype html><title>Not here</title>" : bytes),
};
const fetched = [];
const server = createServer((request, response) => {
  const [, which, ...rest] = new URL(request.url, "http://localhost").pathname.split("/");
  const file = rest.join("/");
  fetched.push(`${which}/${file}`);
  let body = null;
  if (cases[which] && file === "index.html") body = page;
  else if (cases[which] && file.startsWith("morvane/")) {
    const name = file.slice("morvane/".length);
    let bytes = null;
    try {
      bytes = readFileSync(path.join(package_dir, name));
    } catch {}
    body = bytes && cases[which](name, bytes);
  }
  if (body === null) {
    response.writeHead(404, { "content-type": "text/html" });
    return response.end("<!doctype html><title>404</title>");
  }
  const type = file.endsWith(".wasm") ? "application/wasm" : file.endsWith(".js") ? "text/javascript" : "text/html";
  response.writeHead(200, { "content-type": type });
  response.end(body);
});

let browser;
let profile;
before(async () => {
  await new Promise((resolve) => server.listen(port, "127.0.0.1", resolve));
  profile = mkdtempSync(path.join(tmpdir(), "morvane-errors-"));
  browser = await (puppeteer.default ?? puppeteer).launch({
    browser: kind === "firefox" ? "firefox" : "chrome",
    executablePath: browser_path,
    headless: true,
    userDataDir: profile,
    args: kind === "firefox" ? [] : ["--no-sandbox"],
  });
});
after(async () => {
  await browser?.close();
  server.close();
  rmSync(profile, { recursive: true, force: true });
});

async function start(which, options = {}) {
  const tab = await browser.newPage();
  try {
    await tab.goto(`http://127.0.0.1:${port}/${which}/index.html`);
    await tab.waitForFunction(() => typeof window.start === "function");
    fetched.length = 0;
    return await tab.evaluate((o) => window.start(o), options);
  } finally {
    await tab.close();
  }
}

const modules = () => fetched.filter((f) => f.endsWith(".wasm")).map((f) => f.split("/").pop());

test(`${kind}: the path taken, and only its module downloaded`, async () => {
  const jspi = await start("ok");
  console.log(`# ${kind}: ${jspi.runtime}`);
  assert.deepEqual({ ...jspi, fetched: modules() }, { runtime: "jspi", answer: "uciok ", exit: 1, fetched: ["morvane-node.wasm"] });
  const asyncify = await start("asyncify");
  assert.deepEqual({ ...asyncify, fetched: modules() }, { runtime: "asyncify", answer: "uciok ", exit: 1, fetched: ["morvane.wasm"] });
});

test(`${kind}: createEngine rejects with an Error that says what failed`, async () => {
  const failures = [
    ["the module answers 404", "missing", {}, /^morvane: http:\/\/127\.0\.0\.1:\d+\/missing\/morvane\/morvane-node\.wasm answered 404/],
    ["a server's page in the module's place", "page", {}, /^morvane: http:\/\/\S+\/morvane-node\.wasm is not a WebAssembly module/],
    ["the worker not there", "ok", { workerUrl: "/nowhere/worker.js" }, /^morvane: the worker did not start: \/nowhere\/worker\.js/],
  ];
  for (const [name, which, options, reason] of failures) {
    const result = await start(which, options);
    assert.equal(result.error, true, `${name}: ${JSON.stringify(result)}`);
    assert.match(result.message, reason, name);
    assert.doesNotMatch(result.message, /morvane: morvane:/, name);
    assert.ok(result.ms < 5000, `${name}: rejected after ${result.ms} ms`);
  }
});
