// The Analyse tab: a tree of positions to explore with Morvane at full strength, several
// lines at once. A move played from an earlier position starts a variation beside the
// line that was there (nothing is deleted), and the analysis follows the position shown.
import { add_move, moves_to, new_game, path_to, remove_node, rules_result, START_FEN } from "./game.js";
import { check_fen } from "./position.js";
import { move_sound } from "./sounds.js";

export function create_analysis(ctx) {
  const analysis = { game: new_game(), running: false, lines: [], token: 0, orientation: "w", message: "", fen_error: "" };

  function may_move() {
    return Boolean(ctx.engine !== undefined) && !rules_result(analysis.game.current);
  }

  function human_move(move) {
    const from = analysis.game.current;
    const had = from.children.length;
    const node = add_move(from, move);
    if (!node) return false;
    analysis.message = had && from.children.indexOf(node) > 0 && from.children.length > had ? "A new variation, kept beside the main line." : "";
    move_sound(node);
    go_to(node);
    return true;
  }

  // Shows a node of the tree (a click in the move list, the arrow keys).
  function go_to(node) {
    analysis.game.current = node;
    analysis.lines = [];
    ctx.show();
    if (analysis.running) run();
  }

  async function run() {
    const token = ++analysis.token;
    const node = analysis.game.current;
    analysis.lines = [];
    const r = rules_result(node);
    if (r) {
      analysis.running = false;
      analysis.message = `The game is over in this position (${r.reason}).`;
      return ctx.show();
    }
    analysis.running = true;
    analysis.message = "";
    ctx.show();
    ctx.engine.stop();
    const fen = node.fen;
    const side = fen.split(" ")[1];
    const multipv = Number(ctx.settings.multipv ?? 3);
    let result;
    try {
      result = await ctx.engine.search({
        fen: path_to(node)[0].fen, moves: moves_to(node), multipv,
        onInfo: (line) => {
          if (token !== analysis.token) return;
          analysis.lines[line.multipv - 1] = { ...line, side };
          analysis.lines.length = Math.min(analysis.lines.length, multipv);
          if (line.multipv === 1) node.eval = { score: line.score, side };
          ctx.show_analysis_lines();
        },
      });
    } catch (error) {
      if (token !== analysis.token) return;
      analysis.running = false;
      analysis.message = `The engine failed: ${error.message}.`;
      return ctx.show();
    }
    if (token !== analysis.token) return;
    analysis.running = false;
    if (result.errors.length || result.bestmove === "0000" || !result.bestmove) {
      analysis.lines = [];
      analysis.message = `Morvane refused this position: ${result.errors[0] ?? `"bestmove ${result.bestmove}"`}.`;
    } else analysis.message = "Stopped.";
    ctx.show();
  }

  function start() {
    // A FEN typed but not set is set first: what is analysed is what the box says.
    if (ctx.fen_box_pending() && !set_fen(ctx.fen_box_text())) return;
    run();
  }

  function stop() {
    ++analysis.token;
    const was = analysis.running;
    analysis.running = false;
    if (was) {
      ctx.engine.stop();
      analysis.message = "Stopped.";
    }
    ctx.show();
  }

  // A position from the FEN box. A position the rules forbid is refused with the reason,
  // and the board and the analysis stay on the position they had.
  function set_fen(text) {
    const checked = check_fen(text);
    if (!checked.ok) {
      analysis.fen_error = checked.error;
      ctx.show();
      return false;
    }
    analysis.fen_error = "";
    set_game(new_game(checked.game.fen()));
    return true;
  }

  function set_game(game) {
    ++analysis.token;
    if (analysis.running) ctx.engine.stop();
    analysis.running = false;
    analysis.game = game;
    analysis.lines = [];
    analysis.message = "";
    ctx.show();
  }

  function delete_move() {
    const node = analysis.game.current;
    if (!node.parent) return;
    remove_node(analysis.game, node);
    go_to(node.parent);
  }

  function status() {
    if (analysis.fen_error) return analysis.fen_error;
    const best = analysis.lines[0];
    if (analysis.running && best)
      return `Analysing: depth ${best.depth}, ${(best.nodes / 1e6).toFixed(2)} M nodes, ${(best.nps / 1000).toFixed(0)} kN/s`;
    if (analysis.running) return "Analysing…";
    if (analysis.message) return analysis.message;
    return "Play moves on the board or set a FEN, then Start.";
  }

  return { analysis, human_move, go_to, start, stop, set_fen, set_game, delete_move, status, may_move, new_position: () => set_game(new_game(START_FEN)) };
}
