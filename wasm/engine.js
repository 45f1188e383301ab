// The engine object that createEngine() resolves, for a worker in a browser (index.js) or
// in Node (node.js): lines in and out, its end, and which path the worker took. It resolves
// only once the worker says that the engine has started, and rejects with an Error that
// says what failed when the worker could not start it or did not start at all.
import { add_search_api } from "./search.js";

// A worker that neither starts nor fails within this time is taken as lost. A module of
// some 140 KB needs far less even on a slow line; a load that fails is told at once.
const start_timeout_ms = 30000;

// `worker`: { post(line), terminate(), listen({ message(data), error(text), exit(status) }) }.
export function connect(worker) {
  return new Promise((resolve, reject) => {
    const listeners = new Set();
    let started = false;
    let ended = false;
    let resolve_exit;
    const exited = new Promise((r) => (resolve_exit = r));
    const fail = (reason) => {
      if (ended) return;
      ended = true;
      clearTimeout(timer);
      worker.terminate();
      reject(new Error(`morvane: ${reason}`));
    };
    const timer = setTimeout(() => fail(`the engine did not start within ${start_timeout_ms / 1000} s`), start_timeout_ms);
    const end = (status, error) => {
      if (!started) return fail(error ?? `the worker ended before the engine started (status ${status})`);
      if (ended) return;
      ended = true;
      if (error) console.error(`morvane: ${error}`);
      resolve_exit(status);
    };
    const engine = (runtime) => ({
      postMessage(line) {
        if (!ended) worker.post(String(line));
      },
      addMessageListener(fn) {
        listeners.add(fn);
      },
      removeMessageListener(fn) {
        listeners.delete(fn);
      },
      terminate() {
        if (ended) return;
        worker.terminate();
        end(null);
      },
      exited,
      get runtime() {
        return runtime;
      },
    });
    worker.listen({
      message(data) {
        if (typeof data === "string") {
          for (const fn of listeners) fn(data);
        } else if (data?.ready === true && !started && !ended) {
          started = true;
          clearTimeout(timer);
          resolve(add_search_api(engine(data.runtime)));
        } else if (typeof data?.exit === "number") {
          end(data.exit, data.error);
        }
      },
      error: (text) => (started ? end(1, text) : fail(text)),
      exit: (status) => end(status),
    });
  });
}
