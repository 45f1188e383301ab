#!/usr/bin/env node
// morvane-wasm: the engine speaking UCI on standard input and output, as the native
// program does; "morvane-wasm bench [DEPTH]" is "morvane bench". The engine runs in a
// worker thread (node-worker.js, the build without Asyncify); this thread passes it standard
// input as it comes and writes what it answers.
import { setFlagsFromString } from "node:v8";
import { Worker } from "node:worker_threads";
import { node_channel } from "../node.js";

// The command is a process of its own: compile the engine with the optimising compiler at
// once instead of running it first as baseline code, which a short search (or the bench)
// would otherwise spend a good part of its time in.
setFlagsFromString("--no-liftoff");
setFlagsFromString("--no-wasm-lazy-compilation");
const channel = node_channel({ raw: true, args: process.argv.slice(2) });
const worker = new Worker(new URL("../node-worker.js", import.meta.url), {
  workerData: { morvane_channel: channel.data },
  transferList: [channel.data.port],
});
let ended = false;
const end = (status, message) => {
  if (ended) return;
  ended = true;
  if (message) process.stderr.write(`morvane-wasm: the engine stopped: ${message}\n`);
  process.stdin.destroy();
  process.exitCode = status;
};
worker.on("message", (m) => {
  if (m instanceof Uint8Array) process.stdout.write(m);
  else if (m?.stderr instanceof Uint8Array) process.stderr.write(m.stderr);
  else if (typeof m?.exit === "number") end(m.exit, m.error);
});
worker.on("error", (error) => end(134, error.message));
worker.on("exit", (code) => end(code));
process.stdin.on("data", (bytes) => channel.post(Uint8Array.from(bytes)));
process.stdin.on("end", () => channel.post({ end: true }));
process.stdin.on("error", () => channel.post({ end: true }));
// A client that closed our output: writes fail from now on, as natively.
process.stdout.on("error", () => channel.post({ output_closed: true }));
