// Runs the engine's module on one JavaScript thread: the few WASI functions the engine's C
// library calls, and its input as a queue of bytes. Two builds of the same engine:
// - morvane.wasm, with Asyncify, which lets the engine wait for input (and, during a
//   search, let the runtime deliver messages) without a second thread or shared memory:
//   what a browser page without cross-origin isolation needs;
// - morvane-node.wasm, without it and so faster, for a thread that may block (a Node
//   worker: the caller's `input` hands over what has arrived and waits for more), or for a
//   browser with JavaScript promise integration (JSPI: WebAssembly.Suspending and
//   WebAssembly.promising), which suspends the module itself while it waits.
// Used by worker.js (browser Web Worker), node-worker.js (Node worker thread) and so by the
// morvane-wasm command. Nothing here imports a runtime's own modules.

// During a search the engine looks at its input every few milliseconds; handing the thread
// back to the runtime costs a suspension of the search (an unwind and a rewind of its stack
// with Asyncify, a stack switch with JSPI) and one turn of the event loop. A turn every
// 10 ms costs about 1% of the nodes per second and answers "stop" and "isready" within
// about 15 ms (measured in Chromium and Firefox, see doc/browser-and-node.md).
export const default_yield_interval_ms = 10;

const WASI_ESUCCESS = 0;
const WASI_EBADF = 8;
const WASI_EINVAL = 28;
const WASI_ENOSYS = 52;
const WASI_EPIPE = 64;

const asyncify_normal = 0;
const asyncify_unwinding = 1;
const asyncify_rewinding = 2;

// proc_exit must leave the module at once, from wherever the engine calls it: it throws
// this record through the module's frames, and run() catches it.
function engine_exit(status) {
  return { engine_exit: true, status };
}

// Lets the runtime deliver what is queued (messages, stdin data), then resolves. A
// MessageChannel is a task without the 4 ms floor browsers put on nested timers.
function next_turn() {
  if (typeof setImmediate === "function") return new Promise((resolve) => setImmediate(resolve));
  return new Promise((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
      channel.port1.close();
      resolve();
    };
    channel.port2.postMessage(0);
  });
}

// Fetches the module's bytes (or takes them) and compiles them, saying clearly what went
// wrong when what came back is not WebAssembly (a server's 404 page, for one). `name`
// names the module in the messages when `source` is bytes.
export async function compile_engine(source, name = "the module") {
  if (source instanceof WebAssembly.Module) return source;
  let bytes = source;
  if (typeof source === "string" || source instanceof URL) {
    name = String(source);
    let response;
    try {
      response = await fetch(source);
    } catch (error) {
      throw new Error(`${name} could not be fetched (${error?.message ?? error})`);
    }
    if (!response.ok) throw new Error(`${name} answered ${response.status} ${response.statusText}`.trimEnd());
    bytes = new Uint8Array(await response.arrayBuffer());
  }
  const view = bytes instanceof ArrayBuffer ? new Uint8Array(bytes) : bytes;
  if (view.length < 4 || view[0] !== 0 || view[1] !== 0x61 || view[2] !== 0x73 || view[3] !== 0x6d)
    throw new Error(`${name} is not a WebAssembly module (${view.length} bytes of something else, such as a server's error page)`);
  try {
    return await WebAssembly.compile(view);
  } catch (error) {
    throw new Error(`${name} does not compile: ${error?.message ?? error}`);
  }
}

// True where the browser can suspend a module itself, so that morvane-node.wasm can run
// there without Asyncify.
export function has_jspi() {
  return typeof WebAssembly.Suspending === "function" && typeof WebAssembly.promising === "function";
}

// Starts the engine. `options`:
//   module       the compiled morvane.wasm (compile_engine)
//   args         command-line arguments after the program's name (["bench", "5"])
//   on_output    (bytes: Uint8Array) standard output, as the engine writes it
//   on_error     (bytes: Uint8Array) standard error
//   on_exit      (status: number, error?: Error) once, when the engine has ended
//   yield_interval_ms   how often a search hands the thread to the runtime (Asyncify, JSPI)
//   input        for a module without Asyncify on a thread that may block: { poll(), wait() }.
//                poll() passes on, through write() and end(), whatever input has arrived;
//                wait() blocks the thread until more may have arrived since the last poll().
//   jspi         for a module without Asyncify in a browser with JSPI (has_jspi()): the
//                module is suspended by the browser while it waits.
// Returns { write(text), end(), running }: write queues input (a string, UTF-8 encoded),
// end() is the end of the input (as a closed pipe natively).
export function start_engine(options) {
  const encoder = new TextEncoder();
  const yield_interval_ms = options.yield_interval_ms ?? default_yield_interval_ms;
  let input = new Uint8Array(4096);
  let input_begin = 0;
  let input_end = 0;
  let input_ended = false;
  let output_silenced = false;
  let output_broken = false;
  let exports = null;
  let memory = null;
  let suspend_data = 0;
  let resume = null; // the wait an unwound module is in
  let wake_reader = null; // resolves a wait for input
  let last_turn = now();
  let finished = false;
  let asyncified = true;
  const jspi = options.jspi === true;

  function now() {
    return performance.now();
  }
  function available() {
    return input_end > input_begin || input_ended;
  }
  function view() {
    return new DataView(memory.buffer);
  }

  // Asyncify: record where the stack is saved, then unwind out of _start.
  function suspend(wait) {
    const data = view();
    const room = exports.suspend_room_size();
    data.setUint32(suspend_data, suspend_data + 8, true);
    data.setUint32(suspend_data + 4, suspend_data + room, true);
    exports.asyncify_start_unwind(suspend_data);
    resume = wait;
  }

  function take_input(pointer, capacity) {
    const count = Math.min(capacity, input_end - input_begin);
    new Uint8Array(memory.buffer, pointer, count).set(input.subarray(input_begin, input_begin + count));
    input_begin += count;
    return count;
  }

  function read_input(pointer, capacity) {
    if (!asyncified) {
      while (!available()) {
        options.input.poll();
        if (!available()) options.input.wait();
      }
    } else if (exports.asyncify_get_state() === asyncify_rewinding) exports.asyncify_stop_rewind();
    else if (!available()) {
      suspend(new Promise((resolve) => (wake_reader = resolve)));
      return 0;
    }
    return take_input(pointer, capacity);
  }

  async function read_input_suspending(pointer, capacity) {
    while (!available()) await new Promise((resolve) => (wake_reader = resolve));
    return take_input(pointer, capacity);
  }

  // 1: a read will not wait; 0: it would; 2: it would, and a turn is due (yield_turn).
  // Never suspends: the engine looks far more often than a turn is worth.
  function input_pending() {
    if (available()) return 1;
    if (options.input) {
      options.input.poll();
      return available() ? 1 : 0;
    }
    return now() - last_turn < yield_interval_ms ? 0 : 2;
  }

  function yield_turn() {
    if (exports.asyncify_get_state() === asyncify_rewinding) {
      exports.asyncify_stop_rewind();
      last_turn = now();
    } else {
      suspend(next_turn());
    }
  }

  async function yield_turn_suspending() {
    await next_turn();
    last_turn = now();
  }

  function fd_write(fd, iovs, iovs_count, written_pointer) {
    const data = view();
    let written = 0;
    const pieces = [];
    for (let i = 0; i < iovs_count; ++i) {
      const base = data.getUint32(iovs + 8 * i, true);
      const length = data.getUint32(iovs + 8 * i + 4, true);
      if (length > 0) pieces.push(new Uint8Array(memory.buffer, base, length).slice());
      written += length;
    }
    if (fd === 1) {
      if (output_broken) return WASI_EPIPE;
      if (!output_silenced) for (const piece of pieces) options.on_output(piece);
    } else if (fd === 2) {
      for (const piece of pieces) options.on_error(piece);
    } else {
      return WASI_EBADF;
    }
    data.setUint32(written_pointer, written, true);
    return WASI_ESUCCESS;
  }

  const args = ["morvane", ...(options.args ?? [])].map((a) => encoder.encode(a + "\0"));
  const wasi = {
    args_sizes_get(count_pointer, size_pointer) {
      view().setUint32(count_pointer, args.length, true);
      view().setUint32(size_pointer, args.reduce((n, a) => n + a.length, 0), true);
      return WASI_ESUCCESS;
    },
    args_get(argv_pointer, buffer_pointer) {
      let at = buffer_pointer;
      args.forEach((a, i) => {
        view().setUint32(argv_pointer + 4 * i, at, true);
        new Uint8Array(memory.buffer, at, a.length).set(a);
        at += a.length;
      });
      return WASI_ESUCCESS;
    },
    environ_sizes_get(count_pointer, size_pointer) {
      view().setUint32(count_pointer, 0, true);
      view().setUint32(size_pointer, 0, true);
      return WASI_ESUCCESS;
    },
    environ_get() {
      return WASI_ESUCCESS;
    },
    clock_time_get(id, _precision, time_pointer) {
      // 0 is the wall clock, the others count from an arbitrary start.
      const ms = id === 0 ? Date.now() : now();
      view().setBigUint64(time_pointer, BigInt(Math.round(ms * 1e6)), true);
      return WASI_ESUCCESS;
    },
    fd_fdstat_get(fd, stat_pointer) {
      if (fd > 2) return WASI_EBADF;
      const data = view();
      // A character device, as a console or pipe is to the C library.
      data.setUint8(stat_pointer, 2);
      data.setUint16(stat_pointer + 2, 0, true);
      data.setBigUint64(stat_pointer + 8, 0n, true);
      data.setBigUint64(stat_pointer + 16, 0n, true);
      return WASI_ESUCCESS;
    },
    fd_close() {
      return WASI_ESUCCESS;
    },
    fd_seek() {
      return WASI_EINVAL;
    },
    fd_write,
    proc_exit(status) {
      throw engine_exit(status);
    },
  };
  const imports = {
    wasi_snapshot_preview1: {},
    morvane: {
      read_input: jspi ? new WebAssembly.Suspending(read_input_suspending) : read_input,
      input_pending,
      yield_turn: jspi ? new WebAssembly.Suspending(yield_turn_suspending) : yield_turn,
      silence_output: (on) => void (output_silenced = on !== 0),
    },
  };
  for (const entry of WebAssembly.Module.imports(options.module)) {
    if (entry.module === "wasi_snapshot_preview1")
      imports.wasi_snapshot_preview1[entry.name] = wasi[entry.name] ?? (() => WASI_ENOSYS);
  }
  const instance = new WebAssembly.Instance(options.module, imports);
  exports = instance.exports;
  memory = exports.memory;
  asyncified = typeof exports.asyncify_start_unwind === "function";
  if (asyncified === (jspi || Boolean(options.input)))
    throw new Error(asyncified ? "a module with Asyncify takes neither options.input nor options.jspi" : "a module without Asyncify needs options.input or options.jspi");
  suspend_data = exports.suspend_room();

  function finish(status, error) {
    if (finished) return;
    finished = true;
    options.on_exit(status, error);
  }

  // With JSPI the browser keeps the suspended module's stack: one call runs it to its end.
  async function run_suspending() {
    try {
      await WebAssembly.promising(exports._start)();
    } catch (e) {
      if (e?.engine_exit === true) return finish(e.status);
      return finish(134, e instanceof Error ? e : new Error(String(e)));
    }
    finish(0);
  }

  // Runs the module until it ends or waits; after a wait, rewinds it to where it was.
  async function run() {
    for (;;) {
      try {
        exports._start();
      } catch (e) {
        if (e?.engine_exit === true) return finish(e.status);
        return finish(134, e instanceof Error ? e : new Error(String(e)));
      }
      if (exports.asyncify_get_state?.() !== asyncify_unwinding) return finish(0);
      exports.asyncify_stop_unwind();
      const wait = resume;
      resume = null;
      await wait;
      if (finished) return;
      exports.asyncify_start_rewind(suspend_data);
    }
  }

  function wake() {
    if (wake_reader) {
      const w = wake_reader;
      wake_reader = null;
      w();
    }
  }

  const engine = {
    write(text) {
      if (input_ended || finished) return;
      const bytes = typeof text === "string" ? encoder.encode(text) : text;
      if (input_begin > 0 && input_end + bytes.length > input.length) {
        input.copyWithin(0, input_begin, input_end);
        input_end -= input_begin;
        input_begin = 0;
      }
      if (input_end + bytes.length > input.length) {
        const larger = new Uint8Array(Math.max(2 * input.length, input_end + bytes.length));
        larger.set(input.subarray(0, input_end));
        input = larger;
      }
      input.set(bytes, input_end);
      input_end += bytes.length;
      wake();
    },
    end() {
      input_ended = true;
      wake();
    },
    // The client stopped reading the output: the engine's writes fail from now on.
    output_closed() {
      output_broken = true;
    },
    get running() {
      return !finished;
    },
  };
  queueMicrotask(jspi ? run_suspending : run);
  return engine;
}
