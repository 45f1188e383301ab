// engine.search() and engine.stop(), the promise API: what a program that does not speak
// UCI relies on. The real engine through createEngine() for the searches, and a scripted
// engine where the lines sent to it must be seen exactly.
//   node search_test.mjs PACKAGE_DIR NODE_MODULES_WITH_CHESS_JS
import assert from "node:assert/strict";
import { createRequire } from "node:module";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import { pathToFileURL } from "node:url";

const [package_dir, modules_dir] = process.argv.slice(2);
const { createEngine } = await import(pathToFileURL(`${package_dir}/node.js`).href);
const { add_search_api, parse_info } = await import(pathToFileURL(`${package_dir}/search.js`).href);
const { Chess } = createRequire(path.join(modules_dir, "x.js"))("chess.js");

const start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
const mate_in_one = "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1";
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The legal moves, in UCI notation, after `moves` from `fen`.
function legal_moves(fen = start, moves = []) {
  const chess = new Chess(fen);
  for (const m of moves) chess.move({ from: m.slice(0, 2), to: m.slice(2, 4), promotion: m[4] });
  return chess.moves({ verbose: true }).map((m) => m.lan);
}

// A line's moves are legal one after the other.
function assert_line_legal(fen, moves, pv) {
  for (let k = 0; k < pv.length; ++k) assert.ok(legal_moves(fen, [...moves, ...pv.slice(0, k)]).includes(pv[k]), `pv ${pv.join(" ")}`);
}

describe("info lines", () => {
  const cases = [
    ["an iteration line, two blanks after info", "info  nps 1433420 depth 8 score cp -10 nodes 28668 time 20 hashfull 31 pv d7d5 g1f3 ",
      { multipv: 1, depth: 8, seldepth: 8, score: { cp: -10 }, nodes: 28668, nps: 1433420, time: 20, pv: ["d7d5", "g1f3"] }],
    ["a best line: two blanks between moves, speed from nodes and time", "info  depth 5 seldepth 7 score cp 25 nodes 3000 time 2 pv e2e4  e7e5  g1f3  ",
      { multipv: 1, depth: 5, seldepth: 7, score: { cp: 25 }, nodes: 3000, nps: 1500000, time: 2, pv: ["e2e4", "e7e5", "g1f3"] }],
    ["being mated, one of several lines", "info  nps 2000 depth 6 score mate -3 nodes 20 time 10 hashfull 1 multipv 2 pv g8h8 a1a8 ",
      { multipv: 2, depth: 6, seldepth: 6, score: { mate: -3 }, nodes: 20, nps: 2000, time: 10, pv: ["g8h8", "a1a8"] }],
    ["a bound, and win, draw and loss", "info depth 3 score cp 40 lowerbound wdl 120 860 20 nodes 9 nps 9 time 1 pv e2e4",
      { multipv: 1, depth: 3, seldepth: 3, score: { cp: 40 }, bound: "lower", wdl: [120, 860, 20], nodes: 9, nps: 9, time: 1, pv: ["e2e4"] }],
    ["a line of no moves", "info  nps 0 depth 1 score mate 0 nodes 1 time 0 pv ",
      { multipv: 1, depth: 1, seldepth: 1, score: { mate: 0 }, nodes: 1, nps: 0, time: 0, pv: [] }],
    ["words", "info string depth 3 score cp 1 pv e2e4", null],
    ["the root move", "info currmove e2e4 currmovenumber 1 depth 5", null],
    ["progress without a score", "info nodes 5000 time 1 nps 500000 hashfull 73", null],
    ["a number that is not one", "info depth x score cp 5 pv e2e4", null],
    ["a score without its number", "info depth 2 score mate pv e2e4", null],
    ["not info", "bestmove e2e4", null],
  ];
  for (const [name, text, expected] of cases) test(name, () => assert.deepEqual(parse_info(text), expected));
});

// An engine that answers from a script and keeps every line it was sent.
function scripted_engine(option_lines) {
  const listeners = new Set();
  const sent = [];
  const say = (...lines) => queueMicrotask(() => lines.forEach((l) => listeners.forEach((fn) => fn(l))));
  const engine = {
    sent,
    postMessage(line) {
      sent.push(line);
      if (line === "uci") say("id name Morvane", ...option_lines, "uciok ");
      else if (line === "isready") say("readyok ");
      else if (line.startsWith("go"))
        say("info currmove e2e4 currmovenumber 1 depth 1", "info  nps 5000 depth 1 score cp 12 wdl 300 600 100 nodes 50 time 10 pv e2e4 e7e5 ", "bestmove e2e4");
    },
    addMessageListener: (fn) => listeners.add(fn),
    removeMessageListener: (fn) => listeners.delete(fn),
    exited: new Promise(() => {}),
  };
  return add_search_api(engine);
}

describe("the lines sent", { timeout: 10000 }, () => {
  const options = [
    "option name Hash type spin default 1 min 1 max 1024",
    "option name MultiPV type spin default 1 min 1 max 32",
    "option name UCI_LimitStrength type check default false",
    "option name UCI_Elo type spin default 1500 min 1000 max 1850",
  ];
  test("the handshake once, each option when it changes, win/draw/loss asked for once when the engine has it", async () => {
    const engine = scripted_engine([...options, "option name UCI_ShowWDL type check default false"]);
    const steps = [
      [{ depth: 1 }, ["uci", "setoption name UCI_ShowWDL value true", "setoption name MultiPV value 1", "setoption name UCI_LimitStrength value false", "position startpos", "isready", "go depth 1"]],
      [{ fen: mate_in_one, moves: ["a1a2"], wtime: 1000, btime: 900, winc: 10, binc: 0, movestogo: 5, elo: 1200, multipv: 2 },
        ["setoption name MultiPV value 2", "setoption name UCI_LimitStrength value true", "setoption name UCI_Elo value 1200",
          `position fen ${mate_in_one} moves a1a2`, "isready", "go wtime 1000 btime 900 winc 10 binc 0 movestogo 5"]],
      [{ elo: 1200, multipv: 2, movetime: 50 }, ["position startpos", "isready", "go movetime 50"]],
      [{ nodes: 400 }, ["setoption name MultiPV value 1", "setoption name UCI_LimitStrength value false", "position startpos", "isready", "go nodes 400"]],
      [{ elo: 1300 }, ["setoption name UCI_LimitStrength value true", "setoption name UCI_Elo value 1300", "position startpos", "isready", "go infinite"]],
    ];
    for (const [request, lines] of steps) {
      const before = engine.sent.length;
      const running = engine.search(request);
      if (request.depth === undefined && request.nodes === undefined && request.movetime === undefined && request.wtime === undefined) {
        await sleep(10);
        engine.stop();
      }
      const result = await running;
      assert.deepEqual(engine.sent.slice(before).filter((l) => l !== "stop"), lines, JSON.stringify(request));
      assert.deepEqual(result.lines[0].wdl, [300, 600, 100]);
      assert.equal(result.ponder, "e7e5");
    }
  });
  test("without the option the engine is not asked for win, draw and loss", async () => {
    const engine = scripted_engine(options);
    const result = await engine.search({ depth: 1 });
    assert.equal(result.bestmove, "e2e4");
    assert.ok(!engine.sent.some((l) => l.includes("UCI_ShowWDL")), engine.sent.join("\n"));
  });
});

// A search that never ends is a failure, not a hang.
describe("createEngine().search", { timeout: 60000 }, () => {
  let engine;
  before(async () => {
    engine = await createEngine();
  });
  after(async () => {
    engine.postMessage("quit");
    assert.equal(await engine.exited, 1);
  });

  test("a depth: a legal best move, the line to that depth, the reply it expects", async () => {
    const cases = [
      [start, [], 8],
      ["r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3", ["f1c4", "g8f6"], 6],
      [start, ["e2e4", "e7e5", "g1f3", "b8c6", "f1b5", "a7a6"], 6],
    ];
    for (const [fen, moves, depth] of cases) {
      const seen = [];
      const result = await engine.search({ fen, moves, depth, onInfo: (line) => seen.push(line) });
      assert.ok(legal_moves(fen, moves).includes(result.bestmove), result.bestmove);
      assert.equal(result.lines.length, 1);
      const [line] = result.lines;
      assert.equal(line.depth, depth);
      assert.equal(line.pv[0], result.bestmove);
      assert.equal(result.ponder, line.pv[1]);
      assert_line_legal(fen, moves, line.pv);
      assert.deepEqual(seen.at(-1), line, "the last line reported is the one returned");
      assert.ok(seen.every((l) => typeof l.score.cp === "number" && l.nodes > 0));
    }
  });

  test("several lines: one of each rank, best first, different first moves, all legal", async () => {
    const { bestmove, lines } = await engine.search({ multipv: 3, depth: 6 });
    assert.deepEqual(lines.map((l) => l.multipv), [1, 2, 3]);
    assert.ok(lines.every((l) => l.depth === 6));
    assert.equal(new Set(lines.map((l) => l.pv[0])).size, 3);
    assert.ok(lines[0].score.cp >= lines[1].score.cp && lines[1].score.cp >= lines[2].score.cp);
    assert.equal(lines[0].pv[0], bestmove);
    for (const l of lines) assert_line_legal(start, [], l.pv);
    // The next search asks for one line again.
    assert.equal((await engine.search({ depth: 3 })).lines.length, 1);
  });

  test("mates: mate in one found and scored, and a mated side has no move", async () => {
    const mate = await engine.search({ fen: mate_in_one, depth: 4 });
    assert.equal(mate.bestmove, "a1a8");
    assert.deepEqual(mate.lines.at(-1).score, { mate: 1 });
    const mated = await engine.search({ fen: mate_in_one, moves: ["a1a8"], depth: 4 });
    assert.equal(mated.bestmove, "0000");
    assert.equal(mated.ponder, null);
    assert.ok(mated.lines.every((l) => l.pv.length === 0 && l.score.mate === 0), JSON.stringify(mated.lines));
  });

  test("a node limit ends the search; a larger one goes deeper", async () => {
    const small = await engine.search({ nodes: 3000 });
    const large = await engine.search({ nodes: 300000 });
    for (const r of [small, large]) assert.ok(legal_moves().includes(r.bestmove));
    assert.ok(small.lines[0].nodes <= 3000, `${small.lines[0].nodes} nodes`);
    assert.ok(large.lines[0].depth > small.lines[0].depth);
  });

  test("a level plays shallower than full strength, and the next search is at full strength again", async () => {
    const level = await engine.search({ elo: 1000, depth: 8 });
    assert.ok(legal_moves().includes(level.bestmove));
    assert.ok(level.lines[0].depth < 8, `depth ${level.lines[0].depth}`);
    const full = await engine.search({ depth: 8 });
    assert.equal(full.lines[0].depth, 8);
    await assert.rejects(engine.search({ elo: 3000, depth: 1 }), RangeError);
  });

  test("stop() and an aborted signal end an endless search with a legal move", async () => {
    const fen = "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 8";
    const controller = new AbortController();
    const endings = [
      ["stop()", {}, () => engine.stop(), 400],
      ["abort", { signal: controller.signal }, () => controller.abort(), 400],
      // Before its "go" has even been sent.
      ["stop() at once", {}, () => engine.stop(), 0],
    ];
    for (const [name, extra, end, ms] of endings) {
      let settled = false;
      const running = engine.search({ fen, ...extra }).finally(() => (settled = true));
      if (ms > 0) {
        await sleep(ms);
        assert.equal(settled, false, `${name}: the search waits for its end`);
      }
      end();
      const result = await running;
      assert.ok(legal_moves(fen).includes(result.bestmove), `${name}: ${result.bestmove}`);
      assert.ok(result.lines[0].depth >= 1);
    }
    // stop() with nothing running does nothing.
    engine.stop();
    assert.equal((await engine.search({ depth: 2 })).lines[0].depth, 2);
  });

  test("a second search waits for the first, in call order; aborted while it waits, it rejects and never runs", async () => {
    const order = [];
    const controller = new AbortController();
    const first = engine.search({}).then((r) => (order.push("first"), r));
    const skipped = engine.search({ depth: 2, signal: controller.signal }).catch((e) => (order.push("skipped"), e));
    const infos = [];
    const second = engine.search({ fen: mate_in_one, depth: 3, onInfo: (l) => infos.push(l) }).then((r) => (order.push("second"), r));
    await sleep(300);
    controller.abort();
    await sleep(100);
    assert.deepEqual(order, ["skipped"]);
    assert.equal(infos.length, 0, "the second search has not begun");
    engine.stop();
    const [a, b, c] = await Promise.all([first, skipped, second]);
    assert.deepEqual(order, ["skipped", "first", "second"]);
    assert.ok(legal_moves().includes(a.bestmove));
    assert.equal(b.name, "AbortError");
    assert.equal(c.bestmove, "a1a8");
    assert.ok(infos.length > 0);
    for (const l of infos) assert_line_legal(mate_in_one, [], l.pv);
  });

  test("refused: an aborted signal, bad options, moves that cannot be played, a position line too long; the engine carries on", async () => {
    const aborted = AbortSignal.abort();
    const refusals = [
      [{ depth: 1, signal: aborted }, { name: "AbortError" }],
      [{ dpeth: 5 }, TypeError],
      [{ depth: -1 }, RangeError],
      [{ depth: 2.5 }, RangeError],
      [{ depth: "5" }, TypeError],
      [{ movetime: -10 }, RangeError],
      [{ nodes: 2 ** 40 }, RangeError],
      [{ multipv: 0 }, RangeError],
      [{ multipv: 33, depth: 1 }, RangeError],
      [{ moves: "e2e4" }, TypeError],
      [{ moves: [12] }, TypeError],
      [{ moves: ["e2e4 e7e5"] }, RangeError],
      [{ fen: `${start}\ngo infinite` }, RangeError],
      [{ fen: "8/8/8/8/8/8/8/8 moves e2e4" }, RangeError],
      [{ signal: {} }, TypeError],
      [{ onInfo: "log" }, TypeError],
      [null, TypeError],
      [{ moves: ["e2e4", "e2e4"], depth: 1 }, /cannot be played/],
      [{ moves: Array.from({ length: 14000 }, (_, i) => ["g1f3", "g8f6", "f3g1", "f6g8"][i % 4]), depth: 1 }, /more than the 65535/],
    ];
    const heard = [];
    const listen = (l) => heard.push(l);
    engine.addMessageListener(listen);
    for (const [options, error] of refusals) await assert.rejects(engine.search(options), error, JSON.stringify(options)?.slice(0, 80));
    engine.removeMessageListener(listen);
    // Only the moves that could not be played reached the engine.
    assert.deepEqual(heard.filter((l) => !l.startsWith("readyok")), ["WARNING ! moves error"]);
    const result = await engine.search({ depth: 3 });
    assert.ok(legal_moves().includes(result.bestmove));
  });

  test("the longest position line the engine reads is sent, one move more is refused", async () => {
    // "position fen " and the FEN, " moves ", then five bytes a move but the last: 65,535 bytes.
    const moves = Array.from({ length: 13092 }, (_, i) => ["g1f3", "g8f6", "f3g1", "f6g8"][i % 4]);
    assert.equal(`position fen ${start} moves ${moves.join(" ")}`.length, 65535);
    const longest = await engine.search({ fen: start, moves, depth: 2 });
    assert.ok(legal_moves().includes(longest.bestmove));
    // One byte more: the full-move number 10.
    await assert.rejects(engine.search({ fen: start.replace(/ 1$/, " 10"), moves, depth: 2 }), /65536 bytes/);
    assert.equal((await engine.search({ depth: 2 })).lines[0].depth, 2);
  });

  test("a callback that throws ends its search, which rejects with that error", async () => {
    const fault = new Error("the caller's bug");
    await assert.rejects(engine.search({ onInfo: () => { throw fault; } }), (e) => e === fault);
    assert.equal((await engine.search({ depth: 2 })).lines[0].depth, 2);
  });
});

test("the engine's end rejects the running search, the waiting ones and any later one", { timeout: 30000 }, async () => {
  for (const [name, end] of [["quit", (e) => e.postMessage("quit")], ["terminate()", (e) => e.terminate()]]) {
    const engine = await createEngine();
    const running = engine.search({});
    const waiting = engine.search({ depth: 1 });
    await sleep(300);
    end(engine);
    await assert.rejects(running, /the engine ended/, name);
    await assert.rejects(waiting, /the engine ended/, name);
    await assert.rejects(engine.search({ depth: 1 }), /the engine ended/, name);
  }
});
