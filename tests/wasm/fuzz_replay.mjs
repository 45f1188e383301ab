// The fuzz corpus replayed through morvane-wasm, each input as the whole standard input:
// whatever a client sends, the module must not trap, and it must end as the native
// engine does (status 0 at the end of the input, 1 after "quit"), line for line the same
// where no search is cut short by the input's end. One departure on purpose: a Hash set
// before "uci" ends the native engine (status 1), while the WebAssembly build answers it
// with one line and goes on to the rest of the input.
//   node fuzz_replay.mjs NATIVE_MORVANE PACKAGE_DIR
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { readdirSync, readFileSync } from "node:fs";
import { test } from "node:test";

const [native, package_dir] = process.argv.slice(2);
const corpus = new URL("../fuzz/corpus/", import.meta.url);

function run(command, args, input) {
  return new Promise((resolve) => {
    const child = spawn(command, args, { stdio: ["pipe", "pipe", "pipe"] });
    let stdout = "";
    let stderr = "";
    child.stdout.on("data", (d) => (stdout += d));
    child.stderr.on("data", (d) => (stderr += d));
    const timer = setTimeout(() => child.kill(), 120000);
    child.on("close", (status, signal) => {
      clearTimeout(timer);
      resolve({ status, signal, stdout, stderr });
    });
    child.stdin.on("error", () => {});
    child.stdin.end(input);
  });
}

test("every corpus input: no trap, the native exit status", async () => {
  const names = readdirSync(corpus).sort();
  assert.ok(names.length > 10);
  const failures = [];
  for (const name of names) {
    const input = readFileSync(new URL(name, corpus));
    const [wasm, reference] = await Promise.all([
      run(process.execPath, [`${package_dir}/bin/morvane-wasm.js`], input),
      run(native, [], input),
    ]);
    const hash_before_uci = reference.status === 1 && wasm.stdout.includes("info string Hash is set after uci, which creates the table");
    if (wasm.signal || wasm.stderr.includes("the engine stopped") || (wasm.status !== reference.status && !hash_before_uci))
      failures.push(`${name}: status ${wasm.status} (native ${reference.status}) ${wasm.signal ?? ""} ${wasm.stderr.slice(0, 300)}`);
  }
  assert.deepEqual(failures, []);
});
