// The engine as the page uses it: start it, learn its options, and search with promises.
// search(options) resolves with { bestmove, ponder, lines, errors }: the package's promise
// shape, plus every line the engine wrote during the search that was neither an info line
// nor its bestmove (a "WARNING" about a move, say), so that the page never ignores one.
// When the package gives engine.search() itself, it is used; until then the same shape is
// built here on the line API.
import { createEngine } from "morvane";

const start_timeout_ms = 20000;

// Opens the engine; resolves with { search, stop, options, runtime } once it answered
// "uciok" and "readyok", rejects with an Error saying what failed otherwise.
export async function open_engine({ on_exit } = {}) {
  const worker = await createEngine();
  const listeners = new Set();
  worker.addMessageListener((line) => {
    for (const fn of listeners) fn(line);
  });
  let exited = false;
  worker.exited.then((status) => {
    exited = true;
    for (const fn of listeners) fn(null);
    on_exit?.(status);
  });
  // Until the engine is ready, an early end is a failure to start.
  const uci_lines = [];
  await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error("the engine did not answer within 20 s")), start_timeout_ms);
    const listen = (line) => {
      if (line === null) {
        clearTimeout(timer);
        listeners.delete(listen);
        reject(new Error("the engine's module could not be loaded (morvane.wasm missing or damaged)"));
      } else if (line.startsWith("uciok")) {
        worker.postMessage("isready");
      } else if (line.startsWith("readyok")) {
        clearTimeout(timer);
        listeners.delete(listen);
        resolve();
      } else {
        uci_lines.push(line);
      }
    };
    listeners.add(listen);
    worker.postMessage("uci");
  });
  const options = parse_options(uci_lines);
  // The package's own search() when it has one; it rejects where the engine refuses a
  // move, so no line is left unread.
  const engine =
    typeof worker.search === "function"
      ? { search: (o) => worker.search(o).then((r) => ({ ...r, errors: r.errors ?? [] })), stop: () => worker.stop() }
      : line_search_engine(worker, listeners, () => exited);
  return { ...engine, options, runtime: worker.runtime ?? "worker", raw: worker };
}

// "option name UCI_Elo type spin default 1850 min 1000 max 1850" -> { UCI_Elo: { type, default, min, max } }
export function parse_options(lines) {
  const options = {};
  for (const line of lines) {
    const m = line.match(/^option name (.+?) type (\w+)(.*)$/);
    if (!m) continue;
    const option = { type: m[2] };
    for (const [, key, value] of m[3].matchAll(/ (default|min|max) (\S*)/g)) option[key] = option.type === "spin" ? Number(value) : value;
    options[m[1]] = option;
  }
  return options;
}

// One info line -> a Line { multipv, depth, seldepth, score: {cp}|{mate}, wdl?, nodes, nps, time, pv }.
export function parse_info(line) {
  const words = line.trim().split(/\s+/);
  const info = {};
  for (let i = 1; i < words.length; ++i) {
    const w = words[i];
    if (["depth", "seldepth", "multipv", "nodes", "nps", "time", "hashfull"].includes(w)) info[w] = Number(words[++i]);
    else if (w === "score") {
      const kind = words[i + 1];
      info.score = { [kind]: Number(words[i + 2]) };
      i += 2;
      if (words[i + 1] === "lowerbound" || words[i + 1] === "upperbound") info.bound = words[++i];
    } else if (w === "wdl") {
      info.wdl = [Number(words[i + 1]), Number(words[i + 2]), Number(words[i + 3])];
      i += 3;
    } else if (w === "pv") {
      info.pv = words.slice(i + 1);
      break;
    } else if (w === "string") break;
  }
  return info;
}

// The commands of one search, as the promise API takes its options.
export function search_commands(o) {
  const commands = [];
  if (o.elo === undefined || o.elo === null) commands.push("setoption name UCI_LimitStrength value false");
  else commands.push("setoption name UCI_LimitStrength value true", `setoption name UCI_Elo value ${o.elo}`);
  commands.push(`setoption name MultiPV value ${o.multipv ?? 1}`);
  const base = o.fen ? `position fen ${o.fen}` : "position startpos";
  commands.push(o.moves?.length ? `${base} moves ${o.moves.join(" ")}` : base);
  const go = ["go"];
  for (const key of ["depth", "nodes", "movetime", "wtime", "btime", "winc", "binc", "movestogo"])
    if (o[key] !== undefined && o[key] !== null) go.push(key, String(Math.max(0, Math.round(o[key]))));
  if (go.length === 1) go.push("infinite");
  commands.push(go.join(" "));
  return commands;
}

function line_search_engine(worker, listeners, has_exited) {
  let queue = Promise.resolve();
  let running = null;

  function stop() {
    if (running) worker.postMessage("stop");
  }

  function search(options = {}) {
    const run = () =>
      new Promise((resolve, reject) => {
        if (has_exited()) return reject(new Error("the engine has ended"));
        const lines = [];
        const errors = [];
        const me = { stopped: false };
        running = me;
        const finish = (result, error) => {
          listeners.delete(listen);
          options.signal?.removeEventListener("abort", on_abort);
          running = null;
          error ? reject(error) : resolve(result);
        };
        const listen = (line) => {
          if (line === null) return finish(null, new Error("the engine has ended"));
          if (line.startsWith("bestmove")) {
            const words = line.trim().split(/\s+/);
            const ponder = words.indexOf("ponder");
            finish({ bestmove: words[1] ?? null, ponder: ponder > 0 ? words[ponder + 1] : null, lines: lines.filter(Boolean), errors });
          } else if (line.startsWith("info")) {
            if (/^info\s+string\b/.test(line)) return;
            const info = parse_info(line);
            if (!info.pv || !info.score || info.bound) return;
            info.multipv ??= 1;
            lines[info.multipv - 1] = info;
            options.onInfo?.(info);
          } else if (line.trim()) {
            errors.push(line.trim());
          }
        };
        const on_abort = () => stop();
        listeners.add(listen);
        options.signal?.addEventListener("abort", on_abort);
        for (const c of search_commands(options)) worker.postMessage(c);
        if (options.signal?.aborted) stop();
      });
    const result = queue.then(run, run);
    queue = result.catch(() => {});
    return result;
  }

  return { search, stop };
}
