// Four ways to run the engine with the same interface: the native program, the
// morvane-wasm command and createEngine() (a worker thread, the build without Asyncify),
// and Node's worker file started directly (the build with Asyncify, as in a browser
// without JSPI). Each gives
// { send(line), lines (all output so far), wait_for(pred, after, ms), exited }.
import { spawn } from "node:child_process";
import { createInterface } from "node:readline";
import { pathToFileURL } from "node:url";

function recorder() {
  const lines = [];
  const waiters = new Set();
  return {
    lines,
    push(line) {
      lines.push({ line, at: performance.now() });
      for (const w of waiters) w();
    },
    // Resolves with the first line from index `after` on that matches, or null after `ms`.
    wait_for(pred, after = 0, ms = 60000) {
      return new Promise((resolve) => {
        let timer;
        const check = () => {
          for (let i = after; i < lines.length; ++i)
            if (pred(lines[i].line)) {
              waiters.delete(check);
              clearTimeout(timer);
              resolve({ ...lines[i], index: i });
              return true;
            }
          return false;
        };
        if (check()) return;
        waiters.add(check);
        timer = setTimeout(() => {
          waiters.delete(check);
          resolve(null);
        }, ms);
      });
    },
  };
}

export function start_process(command, args = []) {
  const r = recorder();
  const child = spawn(command, args, { stdio: ["pipe", "pipe", "pipe"] });
  let stderr = "";
  child.stderr.on("data", (d) => (stderr += d));
  createInterface({ input: child.stdout }).on("line", (l) => r.push(l));
  const exited = new Promise((resolve) => child.on("close", (code) => resolve(code)));
  child.stdin.on("error", () => {});
  return {
    ...r,
    send: (line) => child.stdin.write(line + "\n"),
    end: () => child.stdin.end(),
    exited,
    stderr: () => stderr,
    kill: () => child.kill(),
  };
}

export function start_native(path) {
  return start_process(path);
}

export function start_cli(package_dir, args = []) {
  return start_process(process.execPath, [`${package_dir}/bin/morvane-wasm.js`, ...args]);
}

export async function start_worker(package_dir) {
  const { createEngine } = await import(pathToFileURL(`${package_dir}/node.js`).href);
  const engine = await createEngine();
  const r = recorder();
  engine.addMessageListener((l) => r.push(l));
  return { ...r, send: (line) => engine.postMessage(line), end: () => engine.terminate(), exited: engine.exited, kill: () => engine.terminate() };
}

export async function start_direct_worker(package_dir) {
  const { Worker } = await import("node:worker_threads");
  const worker = new Worker(new URL(pathToFileURL(`${package_dir}/node-worker.js`)));
  const r = recorder();
  const exited = new Promise((resolve) => {
    worker.on("message", (m) => (typeof m === "string" ? r.push(m) : typeof m?.exit === "number" && resolve(m.exit)));
    worker.on("exit", (code) => resolve(code));
  });
  return { ...r, send: (line) => worker.postMessage(line), end: () => worker.terminate(), exited, kill: () => worker.terminate() };
}

// Sends a session one line at a time as a client does: after "uci", "isready" and a "go"
// with an end of its own, it waits for the answer before the next line.
export async function play_session(engine, session) {
  for (const line of session) {
    const after = engine.lines.length;
    engine.send(line);
    let answer = null;
    if (line === "uci") answer = /^uciok/;
    else if (line === "isready") answer = /^readyok/;
    else if (/^go\b/.test(line) && !/\b(infinite|ponder)\b/.test(line)) answer = /^bestmove/;
    if (answer && !(await engine.wait_for((l) => answer.test(l), after, 120000)))
      throw new Error(`no answer to ${line}`);
  }
  // Anything a command without an answer wrote comes before a last "isready"'s answer.
  const after = engine.lines.length;
  engine.send("isready");
  await engine.wait_for((l) => l.startsWith("readyok"), after);
  return engine.lines.map((l) => l.line);
}

// What depends on the machine: the times and the speeds.
export function without_times(lines) {
  return lines.map((l) => l.replace(/ time \d+/g, " time T").replace(/ nps \d+/g, " nps N"));
}
