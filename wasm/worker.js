// The engine in a worker: a Node worker thread or a browser's module Web Worker. One UCI
// line per message each way: post a command as a string, receive each output line as a
// string without its line feed. When the engine ends ("quit", or the end of its input) the
// worker posts one last message, an object { exit: STATUS }, and closes.
//
//   const worker = new Worker(new URL("morvane/worker.js", import.meta.url), { type: "module" });
//   worker.onmessage = (e) => console.log(e.data);
//   worker.postMessage("uci");
import { compile_engine, start_engine } from "./runtime.js";

const in_node = typeof process === "object" && typeof process.versions?.node === "string";
const port = in_node ? (await import("node:worker_threads")).parentPort : self;
const send = (message) => port.postMessage(message);
const close = () => (in_node ? port.close() : self.close());

// Lines that arrive while the module is being compiled wait in order.
const early = [];
let engine = null;
let ended = false;
const receive = (data) => {
  if (typeof data !== "string") return;
  if (engine) engine.write(data + "\n");
  else early.push(data);
};
if (in_node) port.on("message", receive);
else self.onmessage = (event) => receive(event.data);

const decoder = new TextDecoder();
let partial = "";
try {
  const module = await compile_engine(new URL("./morvane.wasm", import.meta.url));
  engine = start_engine({
    module,
    on_output(bytes) {
      const text = partial + decoder.decode(bytes, { stream: true });
      const lines = text.split("\n");
      partial = lines.pop();
      for (const line of lines) send(line);
    },
    on_error(bytes) {
      console.error(decoder.decode(bytes));
    },
    on_exit(status, error) {
      if (partial) send(partial);
      partial = "";
      ended = true;
      send(error ? { exit: status, error: error.message } : { exit: status });
      close();
    },
  });
  for (const line of early) engine.write(line + "\n");
  early.length = 0;
} catch (error) {
  if (!ended) send({ exit: 1, error: String(error?.message ?? error) });
  close();
}
