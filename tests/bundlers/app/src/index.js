// A web developer's first app with the engine: start it, a short search, an endless one
// stopped. Everything the engine said, and when, is left in window.morvane_app for the
// test runner, which judges it (legal moves, answers after stop).
import { createEngine } from "morvane";

// Where the search to depth 8 starts: a middle game with captures and quiet moves for both
// sides, so that the search has real work at every depth.
const depth_fen = "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R1BQKB1R w KQ - 0 9";
const app = (window.morvane_app = { done: false, error: null, depth_fen, lines: [] });
const log = document.getElementById("log");

// The first line the engine sends from now on that starts with `prefix` (a string) or
// passes `prefix` (a function).
function next_line(engine, prefix) {
  const wanted = typeof prefix === "function" ? prefix : (line) => line.startsWith(prefix);
  return new Promise((resolve) => {
    const listener = (line) => {
      if (wanted(line)) {
        engine.removeMessageListener(listener);
        resolve(line);
      }
    };
    engine.addMessageListener(listener);
  });
}

async function main() {
  const engine = await createEngine();
  app.runtime = engine.runtime ?? `no engine.runtime; WebAssembly.Suspending is ${typeof WebAssembly.Suspending}`;
  engine.addMessageListener((line) => app.lines.push({ at: performance.now(), line }));
  let answer = next_line(engine, "uciok");
  engine.postMessage("uci");
  await answer;

  answer = next_line(engine, "bestmove");
  engine.postMessage(`position fen ${depth_fen}`);
  engine.postMessage("go depth 8");
  app.depth_bestmove = await answer;

  engine.postMessage("position startpos");
  answer = next_line(engine, "bestmove");
  engine.postMessage("go infinite");
  // A search well under way: a line of depth 3 or more (the engine may put two blanks
  // between words, as the protocol allows).
  await next_line(engine, (line) => {
    const words = line.split(/ +/);
    return words[0] === "info" && words.includes("pv") && Number(words[words.indexOf("depth") + 1]) >= 3;
  });
  app.stop_sent_at = performance.now();
  engine.postMessage("stop");
  app.stop_bestmove = await answer;
  app.stop_answered_at = performance.now();

  engine.postMessage("quit");
  app.exit = await engine.exited;
}

main().then(
  () => {
    app.done = true;
    log.textContent = "done";
  },
  (error) => {
    // Not every browser's stack repeats the message.
    app.error = `${error}${error?.stack && !error.stack.includes(String(error)) ? `\n${error.stack}` : ""}`;
    app.error_is_error = error instanceof Error;
    app.done = true;
    log.textContent = app.error;
  },
);
