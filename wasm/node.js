// createEngine() in Node: the engine in a worker thread (node-worker.js) that may block
// while it waits, so it runs morvane-node.wasm, the build without Asyncify. Browsers have
// their own entry, index.js. No top-level await: require("morvane") loads this file.
import { MessageChannel, Worker } from "node:worker_threads";
import { connect } from "./engine.js";

// A worker thread's input comes through a port of its own, and a shared doorbell, rung
// after each message, wakes it (node-worker.js); Node always has SharedArrayBuffer.
// `data` goes to the worker as workerData.morvane_channel (with `data.port` in the
// transfer list), `post` sends it a message. Also used by the morvane-wasm command.
export function node_channel(extra = {}) {
  const { port1, port2 } = new MessageChannel();
  const bell = new Int32Array(new SharedArrayBuffer(4));
  return {
    data: { port: port2, bell, ...extra },
    post(message) {
      port1.postMessage(message);
      Atomics.add(bell, 0, 1);
      Atomics.notify(bell, 0);
    },
  };
}

export async function createEngine(options = {}) {
  let url = options.workerUrl ?? new URL("./node-worker.js", import.meta.url);
  // Node's Worker takes a path or a URL object, not a URL's text.
  if (typeof url === "string" && /^file:/i.test(url)) url = new URL(url);
  const channel = node_channel();
  let worker;
  try {
    worker = new Worker(url, { workerData: { morvane_channel: channel.data }, transferList: [channel.data.port] });
  } catch (error) {
    throw new Error(`morvane: the worker could not be created (${error?.message ?? error})`);
  }
  return connect({
    post: channel.post,
    terminate: () => void worker.terminate(),
    listen({ message, error, exit }) {
      worker.on("message", message);
      worker.on("error", (e) => error(`the worker failed: ${e?.message ?? e}`));
      worker.on("exit", exit);
    },
  });
}
