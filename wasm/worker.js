// The engine in a worker: a Node worker thread or a browser's module Web Worker. One UCI
// line per message each way: post a command as a string, receive each output line as a
// string without its line feed. When the engine ends ("quit", or the end of its input) the
// worker posts one last message, an object { exit: STATUS }, and closes.
//
//   const worker = new Worker(new URL("morvane/worker.js", import.meta.url), { type: "module" });
//   worker.onmessage = (e) => console.log(e.data);
//   worker.postMessage("uci");
//
// createEngine() and the morvane-wasm command start it in Node with a channel of their own
// (workerData.morvane_channel: a MessagePort and a shared doorbell, rung after each message).
// The worker's thread may then block, so it runs morvane-node.wasm, the build without
// Asyncify, and takes its input from the port whenever the engine asks for it. Messages
// on that port: a string is a line; with `raw`, a Uint8Array is input bytes as they came,
// { end: true } the end of the input, { output_closed: true } a client that stopped
// reading, and the worker posts output bytes as they come and { stderr: bytes }.
import { compile_engine, start_engine } from "./runtime.js";

const in_node = typeof process === "object" && typeof process.versions?.node === "string";
const threads = in_node ? await import("node:worker_threads") : null;
const port = in_node ? threads.parentPort : self;
const channel = threads?.workerData?.morvane_channel ?? null;
const send = (message) => port.postMessage(message);
const close = () => {
  channel?.port.close();
  in_node ? port.close() : self.close();
};

// Lines that arrive while the module is being compiled wait in order.
const early = [];
let engine = null;
let ended = false;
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
    for (let m = threads.receiveMessageOnPort(channel.port); m; m = threads.receiveMessageOnPort(channel.port))
      receive(m.message);
  },
  wait() {
    Atomics.wait(channel.bell, 0, rung);
  },
};
if (!channel) {
  if (in_node) port.on("message", receive);
  else self.onmessage = (event) => receive(event.data);
}

const decoder = new TextDecoder();
let partial = "";
const to_lines = (bytes) => {
  const text = partial + decoder.decode(bytes, { stream: true });
  const lines = text.split("\n");
  partial = lines.pop();
  for (const line of lines) send(line);
};
try {
  const module = await compile_engine(new URL(channel ? "./morvane-node.wasm" : "./morvane.wasm", import.meta.url));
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
  for (const data of early) receive(data);
  early.length = 0;
} catch (error) {
  if (!ended) send({ exit: 1, error: String(error?.message ?? error) });
  close();
}
