// The engine in a browser's module Web Worker. One UCI line per message each way: post a
// command as a string, receive each output line as a string without its line feed. Before
// the first line the worker posts { ready: true, runtime } once the engine has started
// ("jspi" or "asyncify", the path it took), or { exit: 1, error } when it could not start
// (the module missing, or not WebAssembly). When the engine ends ("quit", or the end of
// its input) the worker posts one last message, { exit: STATUS }, and closes.
//
//   const worker = new Worker(new URL("./node_modules/morvane/worker.js", import.meta.url), { type: "module" });
//   worker.onmessage = (e) => console.log(e.data);
//   worker.postMessage("uci");
//
// Where the browser can suspend a module itself (JSPI), the worker runs morvane-node.wasm,
// the build without Asyncify, which is faster; elsewhere morvane.wasm. It fetches only the
// one it runs. Both URLs are written out below so that a bundler finds and emits both
// modules. No top-level await and no runtime's own modules: bundlers build workers in
// formats that allow neither. Node has its own worker, node-worker.js.
import { compile_engine, has_jspi, start_engine } from "./runtime.js";

const jspi = has_jspi();
const send = (message) => self.postMessage(message);

// Lines that arrive while the module is being compiled wait in order.
const early = [];
let engine = null;
self.onmessage = (event) => {
  if (typeof event.data !== "string") return;
  if (engine) engine.write(event.data + "\n");
  else early.push(event.data);
};

const decoder = new TextDecoder();
let partial = "";
const to_lines = (bytes) => {
  const text = partial + decoder.decode(bytes, { stream: true });
  const lines = text.split("\n");
  partial = lines.pop();
  for (const line of lines) send(line);
};

function start(module) {
  engine = start_engine({
    module,
    jspi,
    on_output: to_lines,
    on_error: (bytes) => console.error(decoder.decode(bytes)),
    on_exit(status, error) {
      if (partial) send(partial);
      partial = "";
      send(error ? { exit: status, error: error.message } : { exit: status });
      self.close();
    },
  });
  send({ ready: true, runtime: jspi ? "jspi" : "asyncify" });
  for (const line of early) engine.write(line + "\n");
  early.length = 0;
}

compile_engine(jspi ? new URL("./morvane-node.wasm", import.meta.url) : new URL("./morvane.wasm", import.meta.url))
  .then(start)
  .catch((error) => {
    send({ exit: 1, error: String(error?.message ?? error) });
    self.close();
  });
