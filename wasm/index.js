// createEngine(): the engine in a worker, in Node (worker_threads) or in a browser (a
// module Web Worker), the worker and the engine's module found beside this file. In a
// browser the engine needs no SharedArrayBuffer, so any static server will do.
import { add_search_api } from "./search.js";

const in_node = typeof process === "object" && typeof process.versions?.node === "string";

export async function createEngine(options = {}) {
  const worker_url = options.workerUrl ?? new URL("./worker.js", import.meta.url);
  const listeners = new Set();
  let ended = false;
  let resolve_exit;
  const exited = new Promise((resolve) => (resolve_exit = resolve));
  const end = (status, error) => {
    if (ended) return;
    ended = true;
    if (error) console.error(`morvane: ${error}`);
    resolve_exit(status);
  };
  const receive = (data) => {
    if (typeof data === "string") {
      for (const fn of listeners) fn(data);
    } else if (data && typeof data.exit === "number") {
      end(data.exit, data.error);
    }
  };

  let worker;
  let post;
  if (in_node) {
    const { Worker } = await import("node:worker_threads");
    const { node_channel } = await import("./runtime.js");
    const channel = await node_channel();
    worker = new Worker(worker_url, { workerData: { morvane_channel: channel.data }, transferList: [channel.data.port] });
    post = channel.post;
    worker.on("message", receive);
    worker.on("error", (error) => end(1, error.message));
    worker.on("exit", (code) => end(code));
  } else {
    worker = new Worker(worker_url, { type: "module" });
    worker.onmessage = (event) => receive(event.data);
    worker.onerror = (event) => end(1, event.message ?? "the worker failed to start");
    post = (line) => worker.postMessage(line);
  }

  return add_search_api({
    postMessage(line) {
      if (!ended) post(String(line));
    },
    addMessageListener(fn) {
      listeners.add(fn);
    },
    removeMessageListener(fn) {
      listeners.delete(fn);
    },
    terminate() {
      if (!ended) {
        worker.terminate();
        end(null);
      }
    },
    exited,
  });
}
