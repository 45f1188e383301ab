// createEngine() in a browser: the engine in a module Web Worker, worker.js and the
// engine's module found beside this file. The engine needs no SharedArrayBuffer, so any
// static server will do. The worker is created with its URL written out in the call, the
// form bundlers (Vite, webpack, Parcel) recognise, bundle and emit. Node has its own
// entry, node.js.
import { connect } from "./engine.js";

export async function createEngine(options = {}) {
  let worker;
  try {
    worker =
      options.workerUrl === undefined
        ? new Worker(new URL("./worker.js", import.meta.url), { type: "module" })
        : new Worker(options.workerUrl, { type: "module" });
  } catch (error) {
    throw new Error(`morvane: the worker could not be created (${error?.message ?? error})`);
  }
  const where = options.workerUrl === undefined ? "worker.js beside index.js" : String(options.workerUrl);
  return connect({
    post: (line) => worker.postMessage(line),
    terminate: () => worker.terminate(),
    listen({ message, error }) {
      worker.onmessage = (event) => message(event.data);
      // A script that failed to load gives a bare event; one that threw, its message.
      worker.onerror = (event) =>
        error(event?.message ? `the worker failed: ${event.message}` : `the worker did not start: ${where}, or a module it imports, could not be loaded`);
    },
  });
}
