// The WebAssembly engine as a user meets it: through the morvane-wasm command and through
// createEngine() in a worker thread (the build without Asyncify), and through Node's worker
// file started directly (the build with Asyncify), compared with the native engine of the
// same sources; and what createEngine() says when the install is broken.
//   node engine_test.mjs NATIVE_MORVANE PACKAGE_DIR TOOLS_DIR
// TOOLS_DIR holds morvane-perft.wasm, built by wasm/build.sh with the package.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { cpSync, mkdtempSync, readFileSync, rmSync, unlinkSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { test } from "node:test";
import { pathToFileURL } from "node:url";
import { play_session, start_cli, start_direct_worker, start_native, start_process, start_worker, without_times } from "./engines.mjs";

const [native, package_dir, tools_dir] = process.argv.slice(2);
const here = new URL(".", import.meta.url);
const data = new URL("../data/", here);
const session = readFileSync(new URL("session.txt", here), "utf8").trim().split("\n");
const { compile_engine, start_engine } = await import(pathToFileURL(`${package_dir}/runtime.js`).href);

// Runs a module of the tools (perft) to its end: its output and status.
async function run_tool(file, args) {
  const module = await compile_engine(readFileSync(file), file);
  let output = "";
  const decoder = new TextDecoder();
  const status = await new Promise((resolve) => {
    const e = start_engine({ module, args, on_output: (b) => (output += decoder.decode(b)), on_error: () => {}, on_exit: resolve });
    e.end();
  });
  return { output, status };
}

test("bench: the same node total as the native build, and the same refusal of a bad depth", async () => {
  const total = readFileSync(new URL("bench_total.txt", data), "utf8").trim();
  const bench = start_cli(package_dir, ["bench"]);
  assert.equal(await bench.exited, 0);
  assert.equal(bench.lines.at(-2).line, `Nodes searched: ${total}`);
  assert.match(bench.lines.at(-1).line, /^Nodes\/second: \d+$/);
  const bad = start_cli(package_dir, ["bench", "0"]);
  assert.equal(await bad.exited, 2);
  assert.match(bad.stderr(), /depth must be a whole number/);
});

test("perft: the counts of the data files, standard and Chess960", async () => {
  const cases = [];
  for (const [file, flag] of [["perft.txt", []], ["perft960.txt", ["--chess960"]]]) {
    for (const line of readFileSync(new URL(file, data), "utf8").split("\n")) {
      if (!line.trim() || line.startsWith("#")) continue;
      const [fen, counts] = line.split(";").map((s) => s.trim());
      const numbers = counts.split(/\s+/).map(Number);
      // The deepest count under a million or so keeps the test short.
      let depth = 1;
      while (depth < numbers.length && numbers[depth] <= 1500000) ++depth;
      cases.push({ args: [...flag, String(depth), ...fen.split(/\s+/)], expected: numbers[depth - 1] });
    }
  }
  for (const c of cases) {
    const { output, status } = await run_tool(`${tools_dir}/morvane-perft.wasm`, c.args);
    assert.equal(status, 0, c.args.join(" "));
    assert.match(output, new RegExp(`Nodes searched: ${c.expected}\\n`), c.args.join(" "));
  }
});

test("a session line for line as the native engine's, times and speeds aside", async (t) => {
  const reference = start_native(native);
  const expected = without_times(await play_session(reference, session));
  reference.kill();
  for (const [name, start] of [["morvane-wasm", () => start_cli(package_dir)], ["createEngine", () => start_worker(package_dir)]]) {
    await t.test(name, async () => {
      const engine = await start();
      const lines = without_times(await play_session(engine, session));
      engine.kill();
      assert.deepEqual(lines, expected);
    });
  }
});

// The time from a line sent to the first answer to it, in milliseconds.
async function answer_time(engine, line, answer) {
  const after = engine.lines.length;
  const sent = performance.now();
  engine.send(line);
  const got = await engine.wait_for((l) => answer.test(l), after, 5000);
  assert.ok(got, `no answer to ${line} during the search`);
  return got.at - sent;
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const answering = [
  ["morvane-wasm", () => start_cli(package_dir)],
  ["createEngine", () => start_worker(package_dir)],
  ["node-worker.js started directly (Asyncify)", () => start_direct_worker(package_dir)],
];
for (const [name, start] of answering) {
  test(`${name}: isready, stop, ponderhit and quit answered during a search; go and position dropped`, async () => {
    const engine = await start();
    const timings = { isready: [], stop: [], ponderhit: [], quit: [] };
    await play_session(engine, ["uci", "isready", "position startpos"]);
    for (let round = 0; round < 3; ++round) {
      engine.send("go infinite");
      await sleep(300);
      timings.isready.push(await answer_time(engine, "isready", /^readyok/));
      // A client's mistakes during the search: dropped, as natively.
      engine.send("position fen 7k/8/8/8/8/8/8/K6R w - - 0 1");
      engine.send("go depth 1");
      await sleep(200);
      const before = engine.lines.length;
      timings.stop.push(await answer_time(engine, "stop", /^bestmove/));
      await sleep(300);
      const answers = engine.lines.slice(before).filter((l) => l.line.startsWith("bestmove"));
      assert.equal(answers.length, 1, "one bestmove for one go");
      assert.match(answers[0].line, /^bestmove (a2a3|a2a4|b2b3|b2b4|c2c3|c2c4|d2d3|d2d4|e2e3|e2e4|f2f3|f2f4|g2g3|g2g4|h2h3|h2h4|b1a3|b1c3|g1f3|g1h3)\b/);
    }
    // ponderhit turns a ponder search into an ordinary one, with the clock's budget.
    await play_session(engine, ["setoption name Ponder value true", "position startpos moves e2e4 e7e5"]);
    engine.send("go ponder wtime 60000 btime 60000");
    await sleep(300);
    timings.ponderhit.push(await answer_time(engine, "ponderhit", /^bestmove/));
    // quit ends the engine at once, search and all, with no bestmove.
    engine.send("go infinite");
    await sleep(300);
    const before = engine.lines.length;
    const sent = performance.now();
    engine.send("quit");
    assert.equal(await engine.exited, 1);
    timings.quit.push(performance.now() - sent);
    assert.equal(engine.lines.slice(before).filter((l) => l.line.startsWith("bestmove")).length, 0);
    const shown = Object.entries(timings).map(([k, v]) => `${k} ${v.map((x) => x.toFixed(0)).join("/")} ms`);
    console.log(`# ${name} answer times: ${shown.join(", ")}`);
  });
}

test("a Hash the runtime cannot give keeps the old table, with one info string line", async () => {
  // A runtime that gives at most 256 MB to a module.
  const engine = start_process(process.execPath, ["--wasm-max-mem-pages=4096", `${package_dir}/bin/morvane-wasm.js`]);
  const lines = await play_session(engine, ["uci", "setoption name Hash value 64", "setoption name Hash value 1024", "position startpos", "go depth 5"]);
  const told = lines.filter((l) => l.startsWith("info string"));
  assert.deepEqual(told, ["info string Hash 1024 MB is more memory than this runtime gives: the table stays at 64 MB"]);
  assert.ok(lines.some((l) => l.startsWith("bestmove")));
  engine.send("quit");
  assert.equal(await engine.exited, 1);
});

test("Hash before uci: one info string line, and the engine goes on; the first uci makes the table", async (t) => {
  for (const [name, start] of [["morvane-wasm", () => start_cli(package_dir)], ["createEngine", () => start_worker(package_dir)]]) {
    await t.test(name, async () => {
      const engine = await start();
      const lines = await play_session(engine, ["setoption name Hash value 1", "uci", "setoption name Hash value 8", "position startpos", "go depth 4"]);
      assert.deepEqual(lines.filter((l) => l.startsWith("info string")), ["info string Hash is set after uci, which creates the table: nothing changed"]);
      assert.ok(lines.includes("uciok "));
      assert.ok(lines.some((l) => /^bestmove [a-h][1-8][a-h][1-8]/.test(l)));
      engine.send("quit");
      assert.equal(await engine.exited, 1);
    });
  }
});

test("Node's worker file started directly: ready, then one UCI line per message each way, then its end", async () => {
  const { Worker } = await import("node:worker_threads");
  const worker = new Worker(new URL(pathToFileURL(`${package_dir}/node-worker.js`)));
  const messages = [];
  const ended = new Promise((resolve) => worker.on("message", (m) => (messages.push(m), typeof m?.exit === "number" && resolve(m))));
  for (const line of ["uci", "position startpos moves e2e4", "go depth 3"]) worker.postMessage(line);
  while (!messages.some((m) => typeof m === "string" && m.startsWith("bestmove"))) await sleep(20);
  worker.postMessage("quit");
  assert.deepEqual(await ended, { exit: 1 });
  assert.deepEqual(messages[0], { ready: true, runtime: "asyncify" });
  assert.ok(messages.slice(1, -1).every((m) => typeof m === "string" && !m.includes("\n")));
  assert.equal(messages[1], "id name Morvane");
});

test("createEngine: the runtime it took, and a worker named by a file: URL as text or as a URL", async () => {
  const { createEngine } = await import(pathToFileURL(`${package_dir}/node.js`).href);
  const worker = pathToFileURL(`${package_dir}/node-worker.js`);
  for (const options of [{}, { workerUrl: worker.href }, { workerUrl: worker }, { workerUrl: `${package_dir}/node-worker.js` }]) {
    const engine = await createEngine(options);
    assert.equal(engine.runtime, "node", JSON.stringify(options));
    assert.throws(() => (engine.runtime = "jspi"));
    const uciok = new Promise((resolve) => engine.addMessageListener((l) => l.startsWith("uciok") && resolve(l)));
    engine.postMessage("uci");
    assert.equal(await uciok, "uciok ");
    engine.postMessage("quit");
    assert.equal(await engine.exited, 1);
  }
});

test("createEngine rejects, soon, with an Error that says what failed", async (t) => {
  const scratch = mkdtempSync(path.join(tmpdir(), "morvane-broken-"));
  const broken = (name, mend) => {
    const dir = path.join(scratch, name);
    cpSync(package_dir, dir, { recursive: true });
    mend(dir);
    return dir;
  };
  const cases = [
    ["the module missing", broken("missing", (d) => unlinkSync(`${d}/morvane-node.wasm`)), {}, /morvane-node\.wasm is missing$/],
    ["a server's error page in its place", broken("page", (d) => writeFileSync(`${d}/morvane-node.wasm`, "<!doctype html><title>404</title>")), {}, /morvane-node\.wasm is not a WebAssembly module/],
    ["a module cut short", broken("cut", (d) => writeFileSync(`${d}/morvane-node.wasm`, readFileSync(`${d}/morvane-node.wasm`).subarray(0, 1000))), {}, /morvane-node\.wasm does not compile: /],
    ["no worker file there", package_dir, { workerUrl: path.join(scratch, "nowhere/node-worker.js") }, /the worker failed: Cannot find module/],
    ["a worker that throws", broken("throws", (d) => writeFileSync(`${d}/node-worker.js`, "throw new Error('broken install');")), {}, /the worker failed: broken install/],
    ["a file that is no engine's worker", broken("other", (d) => writeFileSync(`${d}/node-worker.js`, "export {};")), {}, /the worker ended before the engine started \(status 0\)/],
  ];
  try {
    for (const [name, dir, options, reason] of cases) {
      await t.test(name, async () => {
        const { createEngine } = await import(pathToFileURL(`${dir}/node.js`).href);
        const sent = performance.now();
        const error = await createEngine(options).then(() => null, (e) => e);
        assert.ok(error instanceof Error, "rejected with an Error");
        assert.match(error.message, /^morvane: (?!morvane:)/);
        assert.match(error.message, reason);
        assert.ok(performance.now() - sent < 5000, "rejected within seconds");
      });
    }
  } finally {
    rmSync(scratch, { recursive: true, force: true });
  }
});

test("npm pack: the engine's version, MIT, only the files a user needs; installed from the tarball, both entries work", async () => {
  const version = readFileSync(new URL("../../CMakeLists.txt", here), "utf8").match(/project\(morvane VERSION ([0-9.]+)/)[1];
  const scratch = mkdtempSync(path.join(tmpdir(), "morvane-pack-"));
  try {
    const [packed] = JSON.parse(execFileSync("npm", ["pack", "--json", "--pack-destination", scratch], { cwd: package_dir, encoding: "utf8" }));
    assert.equal(packed.name, "morvane");
    assert.equal(packed.version, version);
    assert.deepEqual(packed.files.map((f) => f.path).sort(), [
      "LICENSE", "README.md", "bin/morvane-wasm.js", "engine.js", "index.d.ts", "index.js", "morvane-node.wasm", "morvane.wasm", "node-worker.js", "node.js",
      "package.json", "runtime.js", "search.js", "worker.js",
    ]);
    const manifest = JSON.parse(readFileSync(`${package_dir}/package.json`, "utf8"));
    assert.equal(manifest.license, "MIT");
    assert.equal(manifest.dependencies, undefined, "no runtime dependencies");
    console.log(`# ${packed.filename}: ${packed.size} bytes packed, ${packed.unpackedSize} unpacked`);
    // A user's project: the tarball installed offline, then both ways in.
    const app = path.join(scratch, "app");
    execFileSync("npm", ["init", "-y"], { cwd: scratch, encoding: "utf8", env: { ...process.env, npm_config_yes: "true" } });
    execFileSync("npm", ["install", "--offline", "--no-audit", "--no-fund", "--prefix", app, path.join(scratch, packed.filename)], { encoding: "utf8" });
    const bench = execFileSync(path.join(app, "node_modules/.bin/morvane-wasm"), ["bench", "2"], { encoding: "utf8" });
    assert.match(bench, /^Nodes searched: \d+$/m);
    writeFileSync(path.join(app, "use.mjs"), `import { createEngine } from "morvane";
const engine = await createEngine();
engine.addMessageListener((line) => { if (line.startsWith("bestmove")) { console.log(line); engine.postMessage("quit"); } });
engine.postMessage("uci");
engine.postMessage("position startpos moves e2e4");
engine.postMessage("go depth 5");
console.log("exit " + await engine.exited);
`);
    const used = execFileSync(process.execPath, ["use.mjs"], { cwd: app, encoding: "utf8" });
    assert.match(used, /^bestmove [a-h][1-8][a-h][1-8]\s*\nexit 1\n$/);
    // The worker file as the README starts it, and require() of the package.
    writeFileSync(path.join(app, "direct.mjs"), `import { Worker } from "node:worker_threads";
const worker = new Worker(new URL(import.meta.resolve("morvane/worker.js")));
worker.on("message", (m) => { console.log(JSON.stringify(m)); if (typeof m === "string" && m.startsWith("uciok")) worker.postMessage("quit"); });
worker.postMessage("uci");
`);
    const direct = execFileSync(process.execPath, ["direct.mjs"], { cwd: app, encoding: "utf8" }).trim().split("\n");
    assert.deepEqual([direct[0], direct[1], direct.at(-1)], ['{"ready":true,"runtime":"asyncify"}', '"id name Morvane"', '{"exit":1}']);
    const required = execFileSync(process.execPath, ["-e", 'console.log(typeof require("morvane").createEngine)'], { cwd: app, encoding: "utf8" });
    assert.equal(required, "function\n");
  } finally {
    rmSync(scratch, { recursive: true, force: true });
  }
});
