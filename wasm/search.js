// engine.search(options) and engine.stop(): a search as a promise, for programs that would
// rather not speak UCI. search() sends the engine the usual lines (the handshake once, the
// options that changed, "position", "go") and reads its "info" and "bestmove" lines back.
//
// One search runs at a time: a second search() waits until the one before it has ended,
// in call order. stop() or the search's AbortSignal ends the running search, which then
// resolves with the best move found so far. A search aborted while it still waits its turn
// (or whose signal is aborted already) rejects with the signal's reason and never reaches
// the engine.

// The engine reads lines of at most 65,535 bytes; a longer one ends it, as natively.
const longest_line = 65535;
// The engine reads every number as a 32-bit integer.
const largest_number = 2147483647;

const known_options = new Set([
  "fen", "moves", "depth", "nodes", "movetime", "wtime", "btime", "winc", "binc", "movestogo", "multipv", "elo",
  "signal", "onInfo",
]);
// The limits that end a search on their own; without one the search runs until stopped.
const limit_keys = ["depth", "nodes", "movetime", "wtime", "btime"];
// Whole-number options and the least value each takes; "go" writes them in this order.
const number_keys = [
  ["depth", 1], ["nodes", 1], ["movetime", 0], ["wtime", 0], ["btime", 0], ["winc", 0], ["binc", 0], ["movestogo", 1],
];

const move_pattern = /^[a-h][1-8][a-h][1-8][nbrq]?$/;
// Placement and side to move are checked; the other fields (castling in any of its
// notations, en passant, the counters) are the engine's to read. No field may be "moves",
// which the engine would take for the start of the move list.
const placement_pattern = /^[pnbrqkPNBRQK1-8/]+$/;

function read_number(options, key, least) {
  const value = options[key];
  if (typeof value !== "number") throw new TypeError(`morvane: search option ${key} must be a number, not ${typeof value}`);
  if (!Number.isInteger(value) || value < least || value > largest_number)
    throw new RangeError(`morvane: search option ${key} must be a whole number from ${least} to ${largest_number}, not ${value}`);
  return value;
}

function read_fen(fen) {
  if (typeof fen !== "string") throw new TypeError(`morvane: search option fen must be a string, not ${typeof fen}`);
  const fields = fen.trim().split(/ +/);
  if (/[\r\n\t]/.test(fen) || fields.length < 2 || fields.length > 6 || !placement_pattern.test(fields[0]) ||
      (fields[1] !== "w" && fields[1] !== "b") || fields.includes("moves"))
    throw new RangeError(`morvane: search option fen is not a position in FEN: ${JSON.stringify(fen.slice(0, 100))}`);
  return fields.join(" ");
}

function read_moves(moves) {
  if (!Array.isArray(moves)) throw new TypeError("morvane: search option moves must be an array of UCI moves");
  for (const move of moves) {
    if (typeof move !== "string") throw new TypeError(`morvane: search option moves holds a ${typeof move}, not a string`);
    if (!move_pattern.test(move)) throw new RangeError(`morvane: ${JSON.stringify(move.slice(0, 20))} is not a UCI move`);
  }
  return moves;
}

// Checks what a caller asked for and turns it into the engine's lines; throws TypeError for
// what is of the wrong kind and RangeError for a value out of its range.
export function read_search_options(options = {}) {
  if (options === null || typeof options !== "object" || Array.isArray(options))
    throw new TypeError("morvane: search() takes an object of options");
  const given = (key) => options[key] !== undefined;
  for (const key of Object.keys(options))
    if (!known_options.has(key)) throw new TypeError(`morvane: search() has no option ${JSON.stringify(key)}`);
  const fen = given("fen") ? read_fen(options.fen) : null;
  const moves = given("moves") ? read_moves(options.moves) : [];
  let go = "go";
  for (const [key, least] of number_keys) if (given(key)) go += ` ${key} ${read_number(options, key, least)}`;
  if (!limit_keys.some(given)) go += " infinite";
  const multipv = given("multipv") ? read_number(options, "multipv", 1) : 1;
  const elo = given("elo") ? read_number(options, "elo", 1) : null;
  const signal = given("signal") ? options.signal : null;
  if (signal && (typeof signal.aborted !== "boolean" || typeof signal.addEventListener !== "function"))
    throw new TypeError("morvane: search option signal must be an AbortSignal");
  if (given("onInfo") && typeof options.onInfo !== "function")
    throw new TypeError("morvane: search option onInfo must be a function");
  let position = fen ? `position fen ${fen}` : "position startpos";
  if (moves.length > 0) position += ` moves ${moves.join(" ")}`;
  const bytes = new TextEncoder().encode(position).length;
  if (bytes > longest_line)
    throw new Error(`morvane: the position line would be ${bytes} bytes, more than the ${longest_line} the engine reads`);
  return { position, go, multipv, elo, signal, on_info: options.onInfo ?? null };
}

const whole = /^-?\d+$/;

// One "info" line as a Line, or null when it is not one: a line needs a depth, a score and a
// pv ("info string", "info currmove" and the progress lines have none). Blanks in any
// number separate alike; keys the engine may add later are passed over.
export function parse_info(text) {
  const t = text.trim().split(/\s+/);
  if (t[0] !== "info") return null;
  const got = {};
  let score = null;
  let bound = null;
  let wdl = null;
  let pv = null;
  for (let i = 1; i < t.length; ++i) {
    const key = t[i];
    if (key === "string") return null;
    if (key === "pv") {
      pv = t.slice(i + 1);
      break;
    }
    if (key === "score") {
      const kind = t[i + 1];
      if ((kind !== "cp" && kind !== "mate") || !whole.test(t[i + 2] ?? "")) return null;
      score = { [kind]: Number(t[i + 2]) };
      i += 2;
      if (t[i + 1] === "lowerbound" || t[i + 1] === "upperbound") bound = t[++i].slice(0, 5);
    } else if (key === "wdl") {
      const three = t.slice(i + 1, i + 4);
      if (three.length !== 3 || !three.every((n) => whole.test(n))) return null;
      wdl = three.map(Number);
      i += 3;
    } else if (["depth", "seldepth", "multipv", "nodes", "nps", "time"].includes(key)) {
      if (!whole.test(t[i + 1] ?? "")) return null;
      got[key] = Number(t[++i]);
    }
  }
  if (got.depth === undefined || !score || !pv) return null;
  const nodes = got.nodes ?? 0;
  const time = got.time ?? 0;
  const line = {
    multipv: got.multipv ?? 1,
    depth: got.depth,
    // The selective depth, when a line gives none: at least the depth and the line's length.
    seldepth: got.seldepth ?? Math.max(got.depth, pv.length),
    score,
    nodes,
    nps: got.nps ?? (time > 0 ? Math.round((nodes * 1000) / time) : 0),
    time,
    pv,
  };
  if (bound) line.bound = bound;
  if (wdl) line.wdl = wdl;
  return line;
}

// "option name NAME type TYPE [default D] [min A] [max B] ...": the name may hold blanks.
function read_option_line(line, listed) {
  const m = /^option name (.+?) type (\S+)(.*)$/.exec(line);
  if (!m) return;
  const min = / min (-?\d+)/.exec(m[3]);
  const max = / max (-?\d+)/.exec(m[3]);
  listed.set(m[1].toLowerCase(), { type: m[2], min: min ? Number(min[1]) : null, max: max ? Number(max[1]) : null });
}

// Adds search() and stop() to an engine of createEngine(); returns the engine.
export function add_search_api(engine) {
  const listed = new Map(); // the options the engine's "uci" answer named, by lower-case name
  let handshake_done = false;
  const sent = new Map(); // the option values search() has set, so each is sent only on a change
  const queue = [];
  let running = null;
  let reader = null; // what the running search waits for: { done(line), each(line), resolve, reject }
  let end_error = null;

  engine.addMessageListener((line) => {
    if (line.startsWith("option name ")) read_option_line(line, listed);
    else if (line.startsWith("uciok")) handshake_done = true;
    if (!reader) return;
    reader.each?.(line);
    if (reader.done(line)) {
      const r = reader;
      reader = null;
      r.resolve(line);
    }
  });
  engine.exited.then((status) => {
    end_error = new Error(`morvane: the engine ended (${status === null ? "terminated" : `status ${status}`})`);
    reader?.reject(end_error);
    reader = null;
    for (const job of queue.splice(0)) {
      job.forget();
      job.reject(end_error);
    }
  });

  const read_until = (done, each = null) =>
    new Promise((resolve, reject) => {
      if (end_error) return reject(end_error);
      reader = { done, each, resolve, reject };
    });

  function set_option(name, value) {
    if (sent.get(name) === value) return;
    engine.postMessage(`setoption name ${name} value ${value}`);
    sent.set(name, value);
  }

  // The range the engine's "uci" answer gave the option.
  function check_range(name, value, what) {
    const option = listed.get(name.toLowerCase());
    if (option?.min == null || option.max == null) throw new RangeError(`morvane: this engine has no ${name}, so no ${what}`);
    if (value < option.min || value > option.max)
      throw new RangeError(`morvane: search option ${what} must be from ${option.min} to ${option.max} for this engine, not ${value}`);
  }

  function send_stop(job) {
    if (!job.go_sent) job.stop_wanted = true;
    else if (!job.stop_sent && !job.over) {
      job.stop_sent = true;
      engine.postMessage("stop");
    }
  }

  async function run(job) {
    const request = job.request;
    if (!handshake_done) {
      engine.postMessage("uci");
      await read_until((l) => l.startsWith("uciok"));
    }
    if (request.multipv > 1) check_range("MultiPV", request.multipv, "multipv");
    if (request.elo !== null) check_range("UCI_Elo", request.elo, "elo");
    // An engine with win, draw and loss figures gives them on every line once asked to.
    if (listed.has("uci_showwdl")) set_option("UCI_ShowWDL", "true");
    if (listed.has("multipv")) set_option("MultiPV", String(request.multipv));
    if (listed.has("uci_limitstrength")) set_option("UCI_LimitStrength", String(request.elo !== null));
    if (request.elo !== null) set_option("UCI_Elo", String(request.elo));
    engine.postMessage(request.position);
    // "readyok" comes after whatever the position line made the engine say.
    let refused = 0;
    engine.postMessage("isready");
    await read_until((l) => l.startsWith("readyok"), (l) => void (l.startsWith("WARNING ! moves error") && ++refused));
    if (refused > 0)
      throw new Error(`morvane: ${refused === 1 ? "a move" : `${refused} moves`} of options.moves cannot be played in the position`);

    const lines = new Map();
    let callback_error = null;
    const each = (l) => {
      const info = parse_info(l);
      if (!info) return;
      lines.set(info.multipv, info);
      if (!request.on_info || callback_error) return;
      try {
        request.on_info(info);
      } catch (error) {
        // The caller's own fault ends the search, and its promise tells of it.
        callback_error = error;
        send_stop(job);
      }
    };
    const answer = read_until((l) => l.startsWith("bestmove"), each);
    engine.postMessage(request.go);
    job.go_sent = true;
    if (job.stop_wanted) send_stop(job);
    const words = (await answer).trim().split(/\s+/);
    job.over = true;
    if (callback_error) throw callback_error;
    const bestmove = words[1] ?? "0000";
    const sorted = [...lines.values()].sort((a, b) => a.multipv - b.multipv);
    // The engine names the reply it expects only with Ponder on; otherwise the best
    // line's second move is that reply.
    const at = words.indexOf("ponder");
    let ponder = at > 0 ? words[at + 1] ?? null : null;
    if (!ponder && sorted[0]?.pv[0] === bestmove) ponder = sorted[0].pv[1] ?? null;
    return { bestmove, ponder, lines: sorted };
  }

  function next() {
    if (running || queue.length === 0) return;
    const job = queue.shift();
    running = job;
    run(job)
      .then(job.resolve, job.reject)
      .finally(() => {
        running = null;
        job.forget();
        next();
      });
  }

  engine.search = (options) => {
    let request;
    try {
      request = read_search_options(options);
    } catch (error) {
      return Promise.reject(error);
    }
    if (end_error) return Promise.reject(end_error);
    const signal = request.signal;
    if (signal?.aborted) return Promise.reject(signal.reason);
    return new Promise((resolve, reject) => {
      const job = { request, resolve, reject, go_sent: false, stop_wanted: false, stop_sent: false, over: false };
      const on_abort = () => {
        const waiting = queue.indexOf(job);
        if (waiting >= 0) {
          queue.splice(waiting, 1);
          reject(signal.reason);
        } else if (running === job) send_stop(job);
      };
      signal?.addEventListener("abort", on_abort, { once: true });
      job.forget = () => signal?.removeEventListener("abort", on_abort);
      queue.push(job);
      next();
    });
  };

  engine.stop = () => {
    if (running) send_stop(running);
  };
  return engine;
}
