// The engine in a Node worker thread, as worker.js is in a browser: one UCI line per
// message each way, { ready: true, runtime } once the engine has started, or { exit: 1,
// error } when it could not, and { exit: STATUS } when it ends. Started directly:
//
//   const worker = new Worker(new URL(import.meta.resolve("morvane/worker.js")));
//
// it runs morvane.wasm, the build with Asyncify ("asyncify"), since its input comes as
// messages on the thread's port. createEngine() and the morvane-wasm command start it
// with a channel of their own (workerData.morvane_channel: a MessagePort and a shared
// doorbell, rung after each message): the worker's thread may then block, so it runs
// morvane-node.wasm, the build without Asyncify ("node"), and takes its input from the port
// whenever the engine asks for it. Messages on that port: a string is a line; with `raw`,
// a Uint8Array is input bytes as they came, { end: true } the end of the input,
// { output_closed: true } a client that stopped reading, and the worker posts output bytes
// as they come and { stderr: bytes }.
import { readFile } from "node:fs/promises";
import { fileURLToPath } from "node:url";
import { parentPort, receiveMessageOnPort, workerData } from "node:worker_threads";
import { compile_engine, start_engine } from "./runtime.js";

const channel = workerData?.morvane_channel ?? null;
const send = (message) => parentPort.postMessage(message);
const close = () => {
  channel?.port.close();
  parentPort.close();
};

// Lines that arrive while the module is being compiled wait in order.
const early = [];
let engine = null;
const receive = (data) => {
  if (!engine) early.push(data);
  else if (typeof data === "string") engine.write(data + "\n");
  else if (!channel?.raw) return;
  else if (data instanceof Uint8Array) engine.write(data);
  else if (data?.end === true) engine.end();
  else if (data?.output_closed === true) engine.output_closed();
};

// The channel's side of the engine's input: what the port holds, and a wait on the
// doorbell that ends as soon as it rings after the last look.
let rung = 0;
const input = channel && {
  poll() {
    const ringing = Atomics.load(channel.bell, 0);
    if (ringing === rung) return;
    rung = ringing;
    for (let m = receiveMessageOnPort(channel.port); m; m = receiveMessageOnPort(channel.port)) receive(m.message);
  },
  wait() {
    Atomics.wait(channel.bell, 0, rung);
  },
};
if (!channel) parentPort.on("message", receive);

const decoder = new TextDecoder();
let partial = "";
const to_lines = (bytes) => {
  const text = partial + decoder.decode(bytes, { stream: true });
  const lines = text.split("\n");
  partial = lines.pop();
  for (const line of lines) send(line);
};

let ended = false;
try {
  const url = new URL(channel ? "./morvane-node.wasm" : "./morvane.wasm", import.meta.url);
  const path = fileURLToPath(url);
  let bytes;
  try {
    bytes = await readFile(path);
  } catch (error) {
    throw new Error(error?.code === "ENOENT" ? `${path} is missing` : `${path} cannot be read (${error?.message ?? error})`);
  }
  const module = await compile_engine(bytes, path);
  engine = start_engine({
    module,
    input,
    args: channel?.args ?? [],
    on_output: channel?.raw ? (bytes) => send(bytes) : to_lines,
    on_error: channel?.raw ? (bytes) => send({ stderr: bytes }) : (bytes) => console.error(decoder.decode(bytes)),
    on_exit(status, error) {
      if (partial) send(partial);
      partial = "";
      ended = true;
      send(error ? { exit: status, error: error.message } : { exit: status });
      close();
    },
  });
  send({ ready: true, runtime: channel ? "node" : "asyncify" });
  for (const data of early) receive(data);
  early.length = 0;
} catch (error) {
  if (!ended) send({ exit: 1, error: String(error?.message ?? error) });
  close();
}
