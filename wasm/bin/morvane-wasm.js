#!/usr/bin/env node
// morvane-wasm: the engine speaking UCI on standard input and output, as the native
// program does; "morvane-wasm bench [DEPTH]" is "morvane bench". Runs on Node's main
// thread: the engine yields to the event loop to read its input.
import { setFlagsFromString } from "node:v8";
import { compile_engine, start_engine } from "../runtime.js";

// The command is a process of its own: compile the engine with the optimising compiler at
// once instead of running it first as baseline code, which a short search (or the bench)
// would otherwise spend a good part of its time in.
setFlagsFromString("--no-liftoff");
setFlagsFromString("--no-wasm-lazy-compilation");
const module = await compile_engine(new URL("../morvane.wasm", import.meta.url));
const engine = start_engine({
  module,
  args: process.argv.slice(2),
  on_output: (bytes) => process.stdout.write(bytes),
  on_error: (bytes) => process.stderr.write(bytes),
  on_exit(status, error) {
    if (error) process.stderr.write(`morvane-wasm: the engine stopped: ${error.message}\n`);
    process.stdin.destroy();
    process.exitCode = status;
  },
});
process.stdin.on("data", (bytes) => engine.write(bytes));
process.stdin.on("end", () => engine.end());
process.stdin.on("error", () => engine.end());
// A client that closed our output: writes fail from now on, as natively.
process.stdout.on("error", () => engine.output_closed());
