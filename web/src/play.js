// The Play tab: a game against Morvane at a level, with or without a clock. The game is a
// tree (game.js) whose main line is the game; the person may step back through it to look,
// and moves are taken only at its end. The engine's reply comes from its own clock
// (wtime/btime/winc/binc) when there is one, after a settable human delay.
import { add_move, chess_at, game_from_json, game_to_json, main_line, moves_to, new_game, rules_result, game_pgn } from "./game.js";
import * as clocks from "./clock.js";
import { move_sound, play_sound } from "./sounds.js";
import { load_current, save_current, keep_game } from "./storage.js";

const think_ms = 1000; // a move's time without a clock
const hint_ms = 500;
const draw_offer_ms = 500;

// The rule for a draw offer: a short full-strength search of the position, and Morvane
// accepts when it scores the position at half a pawn or more against itself, or, from
// move 40 on, within a fifth of a pawn of equality.
export function accepts_draw(engine_pawns, move_number) {
  return engine_pawns <= -0.5 || (move_number >= 40 && Math.abs(engine_pawns) <= 0.2);
}

export function create_play(ctx) {
  const play = {
    game: new_game(),
    human: "w",
    elo: null,
    tc: "none",
    clock: null,
    delay_ms: 0,
    thinking: false,
    token: 0,
    orientation: "w",
    hint: null,
    message: "",
  };

  const last_node = () => main_line(play.game).at(-1);
  const over = () => play.game.result !== "*";
  const engine_name = () => (play.elo === null ? "Morvane (full strength)" : `Morvane (level ${play.elo})`);

  function may_move() {
    if (!ctx.engine || over() || play.thinking) return false;
    const end = last_node();
    return play.game.current === end && chess_at(end).turn() === play.human;
  }

  // A new game from a position (the start by default), with the settings as they are now:
  // the engine's name, level and clock are fixed for the game from here on.
  function start_game(fen, settings = ctx.settings) {
    cancel();
    play.human = settings.colour === "b" ? "b" : "w";
    play.elo = settings.level === "full" ? null : Number(settings.level);
    play.tc = settings.tc ?? "none";
    play.delay_ms = Number(settings.delay ?? 0);
    play.orientation = play.human;
    play.game = new_game(fen, {
      Event: "Casual game",
      Site: location.host || "local",
      Date: new Date().toISOString().slice(0, 10).replaceAll("-", "."),
      White: play.human === "w" ? "You" : engine_name(),
      Black: play.human === "b" ? "You" : engine_name(),
      TimeControl: clocks.time_control(play.tc).base_ms ? `${clocks.time_control(play.tc).base_ms / 1000}+${clocks.time_control(play.tc).inc_ms / 1000}` : "-",
    });
    play.clock = clocks.new_clock(play.tc);
    play.hint = null;
    play.message = "";
    if (play.clock) clocks.start(play.clock, chess_at(play.game.root).turn());
    save();
    ctx.show();
    engine_turn();
  }

  // Ends what the engine is doing for this game (a reply, a hint, a draw offer).
  function cancel() {
    ++play.token;
    if (play.thinking) ctx.engine?.stop();
    play.thinking = false;
  }

  function finish(result, reason) {
    cancel();
    if (play.clock) clocks.pause(play.clock);
    play.game.result = result;
    play.game.termination = reason;
    play.game.headers.Termination = reason;
    keep_game({
      id: `${play.game.headers.Date}-${Date.now()}`,
      date: new Date().toISOString(),
      white: play.game.headers.White,
      black: play.game.headers.Black,
      result,
      termination: reason,
      pgn: game_pgn(play.game),
      game: game_to_json(play.game),
    });
    play_sound("end");
    save();
    ctx.show();
    ctx.games_changed?.();
  }

  function check_end(node) {
    const r = rules_result(node);
    if (r) finish(r.result, r.reason);
    return Boolean(r);
  }

  function human_move(move) {
    if (!may_move()) return false;
    const end = last_node();
    const node = add_move(end, move);
    if (!node) return false;
    if (play.clock) {
      clocks.press(play.clock);
      clocks.start(play.clock, chess_at(node).turn());
    }
    play.game.current = node;
    play.hint = null;
    play.message = "";
    move_sound(node);
    save();
    if (!check_end(node)) {
      ctx.show();
      engine_turn();
    }
    return true;
  }

  async function engine_turn() {
    const end = last_node();
    if (!ctx.engine || over() || chess_at(end).turn() === play.human) return;
    const token = ++play.token;
    play.thinking = true;
    ctx.show();
    const started = performance.now();
    const side = chess_at(end).turn();
    const options = { fen: play.game.root.fen, moves: moves_to(end), elo: play.elo };
    if (play.clock) {
      Object.assign(options, {
        wtime: clocks.time_left(play.clock, "w"), btime: clocks.time_left(play.clock, "b"),
        winc: play.clock.inc_ms, binc: play.clock.inc_ms,
      });
    } else options.movetime = think_ms;
    let result;
    try {
      result = await ctx.engine.search(options);
    } catch (error) {
      if (token !== play.token) return;
      play.thinking = false;
      play.message = `The engine failed: ${error.message}.`;
      return ctx.show();
    }
    if (token !== play.token) return;
    const node = result.errors.length ? null : result.bestmove && result.bestmove !== "0000" ? add_move(end, result.bestmove) : null;
    if (!node) {
      // Whatever the engine says instead of a legal move is shown, and the game waits.
      play.thinking = false;
      play.message = `Morvane could not move here: ${result.errors[0] ?? `it answered "bestmove ${result.bestmove}"`}.`;
      return ctx.show();
    }
    if (result.lines[0]) end.eval = { score: result.lines[0].score, side };
    // A human pace: the reply waits out the delay, which a clock's time pays for.
    let wait = play.delay_ms - (performance.now() - started);
    if (play.clock) wait = Math.min(wait, clocks.time_left(play.clock, side) / 40);
    if (wait > 0) await new Promise((r) => setTimeout(r, wait));
    if (token !== play.token) {
      // Cut short (take back, new game): the reply found stays out of the game.
      end.children = end.children.filter((c) => c !== node || c.children.length);
      return;
    }
    play.thinking = false;
    if (play.clock) {
      clocks.press(play.clock);
      clocks.start(play.clock, play.human);
    }
    play.game.current = node;
    move_sound(node);
    save();
    if (!check_end(node)) ctx.show();
  }

  function take_back() {
    cancel();
    // Back to the last position before the person's last move.
    let end = last_node();
    if (!end.parent) return;
    const target = (() => {
      let n = end;
      // Drop the engine's reply (if it was last), then the person's move.
      if (chess_at(n).turn() === play.human && n.parent) n = n.parent;
      if (n.parent && chess_at(n).turn() !== play.human) n = n.parent;
      return n;
    })();
    target.children = [];
    if (over()) {
      play.game.result = "*";
      play.game.termination = null;
      delete play.game.headers.Termination;
    }
    play.game.current = target;
    play.hint = null;
    play.message = "";
    if (play.clock) clocks.start(play.clock, chess_at(target).turn());
    save();
    ctx.show();
    engine_turn();
  }

  function resign() {
    if (over()) return;
    finish(play.human === "w" ? "0-1" : "1-0", "resignation");
  }

  async function offer_draw() {
    if (!may_move()) return;
    const token = ++play.token;
    play.thinking = true;
    play.message = "Morvane considers your offer…";
    ctx.show();
    const end = last_node();
    let result;
    try {
      result = await ctx.engine.search({ fen: play.game.root.fen, moves: moves_to(end), movetime: draw_offer_ms });
    } catch {
      result = null;
    }
    if (token !== play.token) return;
    play.thinking = false;
    const line = result?.lines[0];
    if (!line) {
      play.message = "Morvane declines.";
      return ctx.show();
    }
    // The score is the person's (the side to move): Morvane's is its opposite.
    const human_pawns = line.score.mate !== undefined ? (line.score.mate > 0 ? 100 : -100) : line.score.cp / 100;
    const number = Number(end.fen.split(" ")[5]);
    if (accepts_draw(-human_pawns, number)) finish("1/2-1/2", "draw agreed");
    else {
      play.message = "Morvane declines the draw.";
      ctx.show();
    }
  }

  async function hint() {
    if (!may_move()) return;
    const token = ++play.token;
    play.thinking = true;
    play.message = "Looking for a hint…";
    ctx.show();
    const end = last_node();
    let result;
    try {
      result = await ctx.engine.search({ fen: play.game.root.fen, moves: moves_to(end), movetime: hint_ms });
    } catch {
      result = null;
    }
    if (token !== play.token) return;
    play.thinking = false;
    const node = result?.bestmove ? add_move(end, result.bestmove) : null;
    if (node) {
      end.children = end.children.filter((c) => c !== node || c.children.length);
      play.hint = result.bestmove;
      play.message = `Hint: ${node.move.san}.`;
    } else play.message = "No hint here.";
    ctx.show();
  }

  // Each tick: the clocks shown, and a flag that fell ends the game.
  function tick() {
    if (!play.clock || over()) return;
    const side = clocks.flagged(play.clock);
    if (side) {
      clocks.pause(play.clock);
      for (const s of ["w", "b"]) play.clock.left[s] = Math.max(0, play.clock.left[s]);
      // Out of time against a lone king (or king and one minor piece) is a draw.
      const chess = chess_at(last_node());
      const other = side === "w" ? "b" : "w";
      const material = chess.board().flat().filter((p) => p && p.color === other && p.type !== "k");
      const can_mate = material.length > 1 || material.some((p) => p.type === "q" || p.type === "r" || p.type === "p");
      if (can_mate) finish(side === "w" ? "0-1" : "1-0", "time forfeit");
      else finish("1/2-1/2", "time forfeit against insufficient material");
    }
  }

  function save() {
    save_current({ game: game_to_json(play.game), human: play.human, elo: play.elo, tc: play.tc, delay_ms: play.delay_ms, clock: play.clock, orientation: play.orientation });
  }

  // The game in progress when the page was left, if any.
  function restore() {
    const saved = load_current();
    if (!saved?.game) return false;
    try {
      play.game = game_from_json(saved.game);
    } catch {
      return false;
    }
    play.human = saved.human === "b" ? "b" : "w";
    play.elo = saved.elo ?? null;
    play.tc = saved.tc ?? "none";
    play.delay_ms = saved.delay_ms ?? 0;
    play.clock = saved.clock ?? null;
    play.orientation = saved.orientation ?? play.human;
    return true;
  }

  function status() {
    if (!ctx.engine) return ctx.engine_error ? "The engine could not start, so there is no game to play." : "Starting the engine…";
    const g = play.game;
    if (over()) {
      const reason = g.termination;
      const you_won = (g.result === "1-0" && play.human === "w") || (g.result === "0-1" && play.human === "b");
      if (g.result === "1/2-1/2") return `Draw (${reason}).`;
      return `${you_won ? "You win" : "Morvane wins"} (${reason}).`;
    }
    if (play.message) return play.message;
    if (play.thinking) return "Morvane is thinking…";
    if (g.current !== last_node()) return "Looking back: press End (or ») to return to the game.";
    return chess_at(last_node()).turn() === play.human ? "Your move." : "";
  }

  return { play, start_game, human_move, take_back, resign, offer_draw, hint, tick, restore, save, status, may_move, engine_turn, cancel, last_node };
}
