// Reading and writing PGN with the whole tree kept: tags, comments, NAGs and nested
// variations, several games to a file, games from a FEN. chess.js keeps the rules (which
// move a SAN names, and the position after it); the reading and writing are ours, since
// chess.js drops variations and NAGs and refuses some legal PGN.
//
// A game:  { tags: { Event: "...", ... }, start_fen, comments: string[] (before the first
//            move), moves: Node[] (the main line), result: "1-0" | "0-1" | "1/2-1/2" | "*" }
// A node:  { san, uci, fen_before, fen_after, nags: number[], comments: string[] (after the
//            move), before: string[] (comments before it, only at the start of a line),
//            variations: Node[][] (other moves in its place, each from fen_before) }
import { Chess } from "chess.js";

export const START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
const ROSTER = ["Event", "Site", "Date", "Round", "White", "Black", "Result"];
const SUFFIX_NAGS = { "!": 1, "?": 2, "!!": 3, "??": 4, "!?": 5, "?!": 6 };
const RESULTS = new Set(["1-0", "0-1", "1/2-1/2", "*"]);

// ---- Tokens ----------------------------------------------------------------------------
// Each token: { type, value, line, column } with 1-based line and column.
function tokenize(text) {
  const tokens = [];
  let i = 0;
  let line = 1;
  let line_start = 0;
  const at = (start) => ({ line, column: start - line_start + 1 });
  const advance_to = (end) => {
    for (; i < end; ++i) {
      if (text[i] === "\n") {
        ++line;
        line_start = i + 1;
      }
    }
  };
  while (i < text.length) {
    const c = text[i];
    if (c === "\n" || c === " " || c === "\t" || c === "\r" || c === "\uFEFF") {
      advance_to(i + 1);
    } else if (c === "%" && i === line_start) {
      // An escape line: for other programs' private data.
      const end = text.indexOf("\n", i);
      advance_to(end < 0 ? text.length : end);
    } else if (c === ";") {
      const start = at(i);
      const end = text.indexOf("\n", i);
      const stop = end < 0 ? text.length : end;
      tokens.push({ type: "comment", value: text.slice(i + 1, stop).trim(), ...start });
      advance_to(stop);
    } else if (c === "{") {
      const start = at(i);
      const end = text.indexOf("}", i);
      if (end < 0) {
        tokens.push({ type: "error", value: "{", message: "a comment is not closed with }", ...start });
        advance_to(text.length);
      } else {
        tokens.push({ type: "comment", value: text.slice(i + 1, end).replace(/\s+/g, " ").trim(), ...start });
        advance_to(end + 1);
      }
    } else if (c === "[") {
      const start = at(i);
      const m = /^\[\s*([A-Za-z0-9_]+)\s*"((?:[^"\\\n]|\\.)*)"\s*\]/.exec(text.slice(i, i + 10000));
      if (!m) {
        const end = text.indexOf("\n", i);
        const stop = end < 0 ? text.length : end;
        tokens.push({ type: "error", value: text.slice(i, stop), message: "a tag is not of the form [Name \"value\"]", ...start });
        advance_to(stop);
      } else {
        tokens.push({ type: "tag", name: m[1], value: m[2].replace(/\\(.)/g, "$1"), ...start });
        advance_to(i + m[0].length);
      }
    } else if (c === "(" || c === ")") {
      tokens.push({ type: c, value: c, ...at(i) });
      advance_to(i + 1);
    } else if (c === "$") {
      const start = at(i);
      const m = /^\$(\d+)/.exec(text.slice(i, i + 8));
      if (!m) {
        tokens.push({ type: "error", value: "$", message: "a $ without a number", ...start });
        advance_to(i + 1);
      } else {
        tokens.push({ type: "nag", value: Number(m[1]), ...start });
        advance_to(i + m[0].length);
      }
    } else {
      const start = at(i);
      let j = i;
      while (j < text.length && !/[\s{}()[\];$]/.test(text[j])) ++j;
      word_tokens(text.slice(i, j), start, tokens);
      advance_to(j);
    }
  }
  tokens.push({ type: "end", value: "", ...at(i) });
  return tokens;
}

// A run of text between separators: a move number, a result, a move with its suffix, a
// suffix alone, or several of these run together ("1.e4", "12...Nf6", "e4!?").
function word_tokens(word, start, tokens) {
  let rest = word;
  let column = start.column;
  const push = (type, value, length, extra = {}) => {
    tokens.push({ type, value, line: start.line, column, ...extra });
    rest = rest.slice(length);
    column += length;
  };
  while (rest.length) {
    let m;
    if ((m = /^(1-0|0-1|1\/2-1\/2|½-½|\*)/.exec(rest)) && (m[0].length === rest.length || m[0] === "*")) {
      push("result", m[0] === "½-½" ? "1/2-1/2" : m[0], m[0].length);
    } else if ((m = /^\d+(\.+|…)?/.exec(rest)) && (m[1] || m[0].length === rest.length)) {
      push("number", m[0], m[0].length);
    } else if ((m = /^\.+|^…/.exec(rest))) {
      push("number", m[0], m[0].length);
    } else if ((m = /^(!!|\?\?|!\?|\?!|!|\?)/.exec(rest))) {
      push("nag", SUFFIX_NAGS[m[0]], m[0].length);
    } else if ((m = /^[^!?]+/.exec(rest))) {
      push("move", m[0], m[0].length);
    } else {
      push("error", rest, rest.length, { message: "unreadable text" });
    }
  }
}

// ---- Reading ---------------------------------------------------------------------------
function fen_error(fen) {
  try {
    new Chess(fen);
    return null;
  } catch (e) {
    return e.message;
  }
}

// Plays the move a SAN names on chess (a line's position) and returns it, or null when it
// names none (chess is left as it was). Takes castling written with zeros and a trailing
// "e.p.", which other programs write.
function play_san(chess, text) {
  const san = text.replace(/^0-0-0/, "O-O-O").replace(/^0-0/, "O-O").replace(/e\.p\.$/, "");
  if (san === "--" || san === "Z0") return null;
  try {
    return chess.move(san);
  } catch {
    return null;
  }
}

function new_game(tags) {
  const game = { tags, start_fen: START_FEN, comments: [], moves: [], result: "*" };
  return game;
}

// Reads every game of a PGN text. Returns { games, errors }: each error is
// { game (1-based), line, column, text, message }, and the game it happened in is kept with
// what was read before it (its `error` field says where), so that nothing read is lost;
// reading goes on with the next game.
export function read_pgn(text) {
  const tokens = tokenize(String(text));
  const games = [];
  const errors = [];
  let k = 0;

  while (tokens[k].type !== "end") {
    const tags = {};
    let fen_token = null;
    while (tokens[k].type === "tag") {
      tags[tokens[k].name] = tokens[k].value;
      if (tokens[k].name === "FEN") fen_token = tokens[k];
      ++k;
    }
    const game = new_game(tags);
    games.push(game);
    const fail = (token, message) => {
      const error = {
        game: games.length,
        line: token.line,
        column: token.column,
        text: String(token.value),
        message,
      };
      game.error = error;
      errors.push(error);
      // Skip to the next game: past this game's result at the outer level, or to its tags.
      let depth = 0;
      for (; tokens[k].type !== "end"; ++k) {
        const t = tokens[k];
        if (t.type === "(") ++depth;
        else if (t.type === ")") depth = Math.max(0, depth - 1);
        else if (t.type === "tag" && (k === 0 || tokens[k - 1].type !== "tag")) return;
        else if (t.type === "result" && depth === 0) {
          ++k;
          return;
        }
      }
    };

    const setup = tags.SetUp;
    if (tags.FEN !== undefined && setup !== "0") {
      const problem = fen_error(tags.FEN);
      if (problem) {
        fail(fen_token, `the FEN tag is not a position: ${problem}`);
        continue;
      }
      game.start_fen = new Chess(tags.FEN).fen();
    }

    // The lines being read, innermost last: each { moves, chess (the position reached),
    // pending comments for the next move }.
    const stack = [{ moves: game.moves, chess: new Chess(game.start_fen), pending: [] }];
    let ended = false;
    while (!ended) {
      const t = tokens[k];
      const top = stack[stack.length - 1];
      const last = top.moves[top.moves.length - 1];
      if (t.type === "end" || t.type === "tag") {
        if (stack.length > 1) {
          const text = t.type === "tag" ? `[${t.name} "${t.value}"]` : "the end of the text";
          fail({ ...t, value: text }, "a variation is not closed with )");
          break;
        }
        if (top.pending.length) {
          if (last) last.comments.push(...top.pending);
          else game.comments.push(...top.pending);
        }
        break;
      }
      ++k;
      if (t.type === "error") {
        fail(t, t.message);
        break;
      } else if (t.type === "comment") {
        if (last && !top.pending.length) last.comments.push(t.value);
        else if (!last && stack.length === 1) game.comments.push(t.value);
        else top.pending.push(t.value);
      } else if (t.type === "nag") {
        if (!last) {
          --k;
          fail(t, "a NAG before any move");
          break;
        }
        last.nags.push(t.value);
      } else if (t.type === "number") {
        // Move numbers are read from the position, not trusted from the text.
      } else if (t.type === "move") {
        const move = play_san(top.chess, t.value);
        if (!move) {
          --k;
          fail(t, `${t.value} is not a legal move here (${top.chess.fen()})`);
          break;
        }
        top.moves.push({
          san: move.san,
          uci: move.from + move.to + (move.promotion ?? ""),
          fen_before: move.before,
          fen_after: move.after,
          nags: [],
          comments: [],
          before: top.pending,
          variations: [],
        });
        top.pending = [];
      } else if (t.type === "(") {
        if (!last) {
          --k;
          fail(t, "a variation before any move");
          break;
        }
        const variation = [];
        last.variations.push(variation);
        stack.push({ moves: variation, chess: new Chess(last.fen_before), pending: [] });
      } else if (t.type === ")") {
        if (stack.length === 1) {
          --k;
          fail(t, "a ) without its (");
          break;
        }
        const closed = stack.pop();
        if (!closed.moves.length) {
          --k;
          fail(t, "an empty variation");
          break;
        }
        if (closed.pending.length) closed.moves[closed.moves.length - 1].comments.push(...closed.pending);
      } else if (t.type === "result") {
        if (stack.length > 1) {
          --k;
          fail(t, "the result inside a variation");
          break;
        }
        if (top.pending.length) {
          if (last) last.comments.push(...top.pending);
          else game.comments.push(...top.pending);
        }
        game.result = t.value;
        ended = true;
      }
    }
  }
  return { games, errors };
}

// The error's place in words, for the page: "game 2, line 14, column 9, at "Nf9": ...".
export function error_text(error) {
  return `game ${error.game}, line ${error.line}, column ${error.column}, at "${error.text}": ${error.message}`;
}

// The positions of the main line: the start and the position after each move.
export function main_line_fens(game) {
  return [game.start_fen, ...game.moves.map((m) => m.fen_after)];
}

// ---- Writing ---------------------------------------------------------------------------
function fen_move_number(fen) {
  const fields = fen.split(" ");
  return { white: fields[1] === "w", number: Number(fields[5]) || 1 };
}

function escape_tag(value) {
  return String(value).replace(/\\/g, "\\\\").replace(/"/g, '\\"');
}

// A comment as PGN text: "}" cannot appear inside braces.
function comment_text(comment) {
  return `{${String(comment).replace(/}/g, ")")}}`;
}

function line_words(moves, words) {
  let need_number = true;
  for (const node of moves) {
    // A node's comments go out as one: some readers take no two comments in a row.
    if (node.before?.length) {
      words.push(comment_text(node.before.join(" ")));
      need_number = true;
    }
    const { white, number } = fen_move_number(node.fen_before);
    // A move number stays on the line of its move.
    if (white) words.push(`${number}. ${node.san}`);
    else if (need_number) words.push(`${number}... ${node.san}`);
    else words.push(node.san);
    for (const nag of node.nags ?? []) words.push(`$${nag}`);
    need_number = false;
    if (node.comments?.length) {
      words.push(comment_text(node.comments.join(" ")));
      need_number = true;
    }
    for (const variation of node.variations ?? []) {
      const inner = [];
      line_words(variation, inner);
      inner[0] = `(${inner[0]}`;
      inner[inner.length - 1] += ")";
      words.push(...inner);
      need_number = true;
    }
  }
}

// The game as PGN text: the seven tags first, lines of at most 80 characters, and the
// whole tree (comments, NAGs, variations).
export function write_pgn(game) {
  const tags = { ...game.tags, Result: game.result ?? "*" };
  for (const name of ROSTER) if (tags[name] === undefined) tags[name] = name === "Result" ? "*" : "?";
  delete tags.SetUp;
  delete tags.FEN;
  if (game.start_fen && game.start_fen !== START_FEN) {
    tags.SetUp = "1";
    tags.FEN = game.start_fen;
  }
  const names = [...ROSTER, ...Object.keys(tags).filter((n) => !ROSTER.includes(n))];
  const head = names.map((n) => `[${n} "${escape_tag(tags[n])}"]`).join("\n");

  const words = game.comments?.length ? [comment_text(game.comments.join(" "))] : [];
  line_words(game.moves, words);
  words.push(tags.Result);
  const lines = [];
  let current = "";
  for (const w of words) {
    if (current && current.length + 1 + w.length > 80) {
      lines.push(current);
      current = w;
    } else {
      current = current ? `${current} ${w}` : w;
    }
  }
  if (current) lines.push(current);
  return `${head}\n\n${lines.join("\n")}\n`;
}
