'use strict';
// Complete games between two engine processes, played over the UCI pipe the way a chess
// interface plays them: handshake, "ucinewgame", then for every move the whole game as
// "position startpos moves ..." and "go" with both clocks and increments. The interface
// keeps the clocks itself (wall time from "go" to "bestmove", increment added after the
// move), and an independent rules library judges every move and ends the games by the
// rules. Any illegal move, malformed or unexpected output, crash, hang or clock overrun
// fails the run, after printing the game so far and what the engine said.
//
// With --movetime-ms N every search is "go movetime N" instead, and a move that takes
// longer than N milliseconds loses, as it does in a tournament at a fixed time per move.
// The time is measured here, where a busy machine can delay an answer the engine gave in
// time; the engine's own lateness comes back every time. So a late move is searched
// again from the same position with the same command, up to twice, and loses only when
// every run is late; the failure shows the processor time the engine got in each run.
//
// Usage: node play_games.js ENGINE [--base-ms N] [--increment-ms N] [--movetime-ms N] [--max-plies N] [--games N]

const { spawn, execFileSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { performance } = require('node:perf_hooks');
const { Chess } = require('chess.js');

// Two seconds and a small increment keep six games of up to 150 plies near half a minute
// while the clocks still run low enough for the time management to matter.
const settings = {
    base_ms: 2000,
    increment_ms: 20,
    max_plies: 150,
    games: Infinity,  // one game per opening unless told fewer
    movetime_ms: 0,   // above 0: a fixed time per move instead of the clocks
    // Far beyond anything the clock allows: only a hung engine gets this close.
    hang_margin_ms: 10000,
    quit_wait_ms: 5000,
    timing_runs: 3,  // runs of a late move at a fixed time, the first included
};

// ---- Engine processes ----------------------------------------------------------------

function start_engine(binary, label) {
    const engine = {
        label,
        child: spawn(binary, [], { stdio: ['pipe', 'pipe', 'pipe'] }),
        partial: '',
        lines: [],
        wake: null,
        closed: null,  // { code, signal } once the process is gone
        quitting: false,
        stderr: '',
        transcript: [],  // the latest exchange, for failure reports
    };
    engine.child.stdout.setEncoding('latin1');
    engine.child.stdout.on('data', (chunk) => {
        // Arrival times are taken here, so that the time the checks take is not
        // charged to the engine's clock.
        const at = performance.now();
        const parts = (engine.partial + chunk).split('\n');
        engine.partial = parts.pop();
        for (const text of parts) engine.lines.push({ text, at });
        if (engine.wake) engine.wake();
    });
    engine.child.stderr.setEncoding('latin1');
    engine.child.stderr.on('data', (chunk) => { engine.stderr += chunk; });
    // A write to an engine that died surfaces as its exit, reported where it is noticed.
    engine.child.stdin.on('error', () => {});
    engine.child.on('error', (error) => {
        engine.stderr += `cannot run ${binary}: ${error.message}\n`;
        engine.closed = { code: null, signal: null };
        if (engine.wake) engine.wake();
    });
    engine.child.on('close', (code, signal) => {
        if (engine.partial) engine.lines.push({ text: engine.partial, at: performance.now() });
        engine.partial = '';
        engine.closed = { code, signal };
        if (engine.wake) engine.wake();
    });
    return engine;
}

// Processor time (user and system) the engine has used so far, and the time it has spent
// waiting for a processor other programs held, in milliseconds; null where /proc cannot
// tell.
const clock_ticks_per_second = (() => {
    try {
        return Number(execFileSync('getconf', ['CLK_TCK'], { encoding: 'latin1' }).trim()) || 100;
    } catch {
        return 100;
    }
})();

function usage_of(engine) {
    try {
        const stat = fs.readFileSync(`/proc/${engine.child.pid}/stat`, 'latin1');
        // After the command name's ")": state is field 3, user and system time 14 and 15.
        const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
        // Time on a processor, then time waiting in the run queue, in nanoseconds.
        const schedstat = fs.readFileSync(`/proc/${engine.child.pid}/schedstat`, 'latin1').split(' ');
        return {
            processor_ms: ((Number(fields[11]) + Number(fields[12])) * 1000) / clock_ticks_per_second,
            waiting_ms: Number(schedstat[1]) / 1e6,
        };
    } catch {
        return null;
    }
}

function send(engine, text) {
    for (const line of text.split('\n').slice(0, -1)) engine.transcript.push(`> ${line}`);
    if (!engine.closed) engine.child.stdin.write(text);
}

// The next output line: { line, at } (at: its arrival time), or { closed: true } when the
// process is gone, or { timed_out: true } when nothing came within timeout_ms.
function next_line(engine, timeout_ms) {
    return new Promise((resolve) => {
        const take = () => {
            if (engine.lines.length) {
                const { text, at } = engine.lines.shift();
                engine.transcript.push(`< ${JSON.stringify(text)}`);
                return { line: text, at };
            }
            if (engine.closed) return { closed: true };
            return null;
        };
        const ready = take();
        if (ready) return resolve(ready);
        const timer = setTimeout(() => {
            engine.wake = null;
            resolve({ timed_out: true });
        }, Math.max(0, timeout_ms));
        engine.wake = () => {
            const got = take();
            if (!got) return;
            clearTimeout(timer);
            engine.wake = null;
            resolve(got);
        };
    });
}

function describe_exit(engine) {
    const { code, signal } = engine.closed;
    return signal ? `killed by signal ${signal}` : `exited with status ${code}`;
}

// Reads until `expected` arrives; every line before it must pass `allowed`.
async function expect_line(engine, expected, allowed, timeout_ms) {
    const deadline = performance.now() + timeout_ms;
    for (;;) {
        const got = await next_line(engine, deadline - performance.now());
        if (got.timed_out) return `no ${JSON.stringify(expected)} within ${timeout_ms} ms`;
        if (got.closed) return `${describe_exit(engine)} while ${JSON.stringify(expected)} was awaited`;
        if (got.line === expected) return null;
        if (!allowed(got.line)) return `unexpected line ${JSON.stringify(got.line)}`;
    }
}

async function handshake(engine) {
    engine.transcript = [];
    send(engine, 'uci\n');
    const identification = (line) => line.startsWith('id ') || line.startsWith('option ');
    return (await expect_line(engine, 'uciok ', identification, 5000)) || (await synchronise(engine));
}

// "isready" answers "readyok "; nothing else may be pending.
async function synchronise(engine) {
    send(engine, 'isready\n');
    return expect_line(engine, 'readyok ', () => false, 5000);
}

async function quit_engine(engine) {
    if (engine.closed) return `${describe_exit(engine)} before "quit"`;
    engine.quitting = true;
    send(engine, 'quit\n');
    for (;;) {
        const got = await next_line(engine, settings.quit_wait_ms);
        if (got.timed_out) {
            engine.child.kill('SIGKILL');
            return `still running ${settings.quit_wait_ms} ms after "quit"`;
        }
        if (got.closed) break;
        return `wrote ${JSON.stringify(got.line)} after "quit"`;
    }
    if (engine.closed.code !== 1) return `${describe_exit(engine)} on "quit" (expected status 1)`;
    if (engine.stderr) return `wrote to standard error:\n${engine.stderr}`;
    return null;
}

// ---- Checking one search ----------------------------------------------------------------

const bestmove_pattern = /^bestmove ([a-h][1-8][a-h][1-8][nbrq]?)$/;
const iteration_pattern =
    /^info {2}nps \d+ depth (\d+) score (?:cp|mate) -?\d+ nodes \d+ time \d+ hashfull \d+ pv ((?:\S+ )*)$/;
const currmove_pattern = /^info currmove [a-h][1-8][a-h][1-8] currmovenumber \d+ depth \d+$/;
// A search stopped inside its first root move of an iteration reports only what it counted.
const progress_pattern = /^info nodes \d+ time \d+ nps \d+ hashfull \d+$/;
// Best-line moves carry a letter (a blank for ordinary moves, none after en passant).
const best_line_pattern =
    /^info {2}depth \d+ seldepth \d+ score (?:cp|mate) -?\d+ nodes \d+ time \d+ pv (?:[a-h][1-8][a-h][1-8][nbrq ]? )*$/;

function legal_texts(chess) {
    return chess.moves({ verbose: true }).map((move) => move.lan);
}

// Plays a move given in coordinate notation if, and only if, it is legal exactly as
// written: a promotion needs its letter, and any other move must not have one.
function play_text(chess, text) {
    const match = /^([a-h][1-8])([a-h][1-8])([nbrq]?)$/.exec(text);
    if (!match) return false;
    let move;
    try {
        move = chess.move({ from: match[1], to: match[2], promotion: match[3] || undefined });
    } catch {
        return false;
    }
    if (move.lan === text) return true;
    chess.undo();
    return false;
}

// A reported line must be playable from the root, move by move.
function line_problem(chess, moves) {
    let played = 0;
    let problem = null;
    for (const text of moves) {
        if (!play_text(chess, text)) {
            problem = `${text} is not legal after ${chess.fen()}`;
            break;
        }
        ++played;
    }
    for (; played > 0; --played) chess.undo();
    return problem;
}

// Reads one search to its "bestmove" and checks every line of it. The best lines are
// played through the rules library only after the "bestmove": checking them as they come
// would keep the event loop busy and delay the arrival times taken for later lines.
async function read_search(engine, chess, timeout_ms) {
    const started = performance.now();
    const deadline = started + timeout_ms;
    let last_iteration = null;
    const best_lines = [];
    for (;;) {
        const got = await next_line(engine, deadline - performance.now());
        if (got.timed_out) return { problem: `no "bestmove" within ${timeout_ms} ms: hung` };
        if (got.closed) return { problem: `${describe_exit(engine)} during the search` };
        const line = got.line;
        const best = bestmove_pattern.exec(line);
        if (best) {
            const move = best[1];
            const illegal = line_problem(chess, [move]);
            if (illegal) return { problem: `illegal move: ${illegal}; legal: ${legal_texts(chess).join(' ')}` };
            if (!last_iteration) return { problem: 'no iteration report before "bestmove"' };
            for (const moves of best_lines) {
                const problem = line_problem(chess, moves);
                if (problem) return { problem: `a best line is not playable: ${problem}` };
            }
            if (last_iteration.moves[0] !== move)
                return { problem: `"bestmove ${move}" is not the first move of the last iteration's line` };
            const problem = line_problem(chess, last_iteration.moves);
            if (problem) return { problem: `the last iteration's line is not playable: ${problem}` };
            return { move, elapsed_ms: got.at - started, depth: last_iteration.depth };
        }
        const iteration = iteration_pattern.exec(line);
        if (iteration) {
            last_iteration = { depth: Number(iteration[1]), moves: iteration[2].split(' ').filter(Boolean) };
            continue;
        }
        if (currmove_pattern.test(line) || progress_pattern.test(line)) continue;
        if (best_line_pattern.test(line)) {
            best_lines.push(line.slice(line.indexOf(' pv ') + 4).split(' ').filter(Boolean));
            continue;
        }
        return { problem: `unexpected line ${JSON.stringify(line)}` };
    }
}

// ---- Games ------------------------------------------------------------------------------

function read_openings() {
    const text = fs.readFileSync(path.join(__dirname, 'openings.txt'), 'utf8');
    const openings = [];
    for (const raw of text.split('\n')) {
        const line = raw.trim();
        if (!line || line.startsWith('#')) continue;
        const colon = line.indexOf(':');
        const moves = line.slice(colon + 1).trim();
        openings.push({ name: line.slice(0, colon), moves: moves ? moves.split(/\s+/) : [] });
    }
    return openings;
}

function ending_of(chess, plies) {
    if (chess.isCheckmate()) return { result: chess.turn() === 'w' ? '0-1' : '1-0', reason: 'checkmate' };
    if (chess.isStalemate()) return { result: '1/2-1/2', reason: 'stalemate' };
    if (chess.isInsufficientMaterial()) return { result: '1/2-1/2', reason: 'insufficient material' };
    if (chess.isThreefoldRepetition()) return { result: '1/2-1/2', reason: 'threefold repetition' };
    if (chess.isDrawByFiftyMoves()) return { result: '1/2-1/2', reason: 'fifty-move rule' };
    if (plies >= settings.max_plies) return { result: '*', reason: `move cap of ${settings.max_plies} plies` };
    return null;
}

function report_failure(game, engine, problem) {
    const { chess, moves } = game;
    console.error(`\nFAILED in game ${game.number} (${game.opening.name}), ${engine.label} to move as ` +
                  `${chess.turn() === 'w' ? 'White' : 'Black'}: ${problem}`);
    console.error(`clocks: white ${Math.round(game.clock.w)} ms, black ${Math.round(game.clock.b)} ms`);
    console.error(`position: ${chess.fen()}`);
    console.error(`moves: ${moves.join(' ')}`);
    console.error(`PGN:\n${chess.pgn()}`);
    console.error(`last exchange with ${engine.label} (> sent, < received):`);
    for (const line of engine.transcript.slice(-60)) console.error(`  ${line}`);
    if (engine.stderr) console.error(`standard error of ${engine.label}:\n${engine.stderr}`);
}

async function play_game(number, opening, white, black) {
    const chess = new Chess();
    for (const move of opening.moves)
        if (!play_text(chess, move)) throw new Error(`opening "${opening.name}": ${move} is illegal`);
    chess.setHeader('Event', `Morvane self-play, ${opening.name}`);
    chess.setHeader('White', white.label);
    chess.setHeader('Black', black.label);
    const game = {
        number, opening, chess, moves: [...opening.moves],
        clock: { w: settings.base_ms, b: settings.base_ms },
        thinking_ms: 0, slowest_ms: 0, depths: 0, searches: 0, late_first_runs: 0,
        lowest_clock_ms: settings.movetime_ms > 0 ? settings.movetime_ms : settings.base_ms,
    };
    for (const engine of [white, black]) {
        engine.transcript = [];
        send(engine, 'ucinewgame\n');
        const problem = await synchronise(engine);
        if (problem) return report_failure(game, engine, problem);
    }
    const started = performance.now();
    for (;;) {
        const ending = ending_of(chess, game.moves.length);
        if (ending) {
            chess.setHeader('Result', ending.result);
            return { ...game, ...ending, seconds: (performance.now() - started) / 1000 };
        }
        const side = chess.turn();
        const engine = side === 'w' ? white : black;
        const fixed = settings.movetime_ms > 0;
        const own_ms = fixed ? settings.movetime_ms : game.clock[side];
        engine.transcript = [];
        const position = game.moves.length ? `position startpos moves ${game.moves.join(' ')}` : 'position startpos';
        const go = fixed ? `go movetime ${settings.movetime_ms}`
                         : `go wtime ${Math.floor(game.clock.w)} btime ${Math.floor(game.clock.b)} ` +
                           `winc ${settings.increment_ms} binc ${settings.increment_ms}`;
        const runs = [];
        let search = null;
        let held = false;
        for (let run = 0; run < (fixed ? settings.timing_runs : 1) && !held; ++run) {
            const before = usage_of(engine);
            send(engine, `${position}\n${go}\n`);
            const attempt = await read_search(engine, chess, own_ms + settings.hang_margin_ms);
            if (attempt.problem) return report_failure(game, engine, attempt.problem);
            const after = usage_of(engine);
            runs.push(`${Math.round(attempt.elapsed_ms)} ms` +
                      (before === null || after === null ? '' :
                       ` (engine on a processor ${Math.round(after.processor_ms - before.processor_ms)} ms, ` +
                       `waiting for one ${Math.round(after.waiting_ms - before.waiting_ms)} ms)`));
            // The game goes on with the first run's move; the others only time the search.
            if (!search) search = attempt;
            held = attempt.elapsed_ms <= own_ms;
        }
        if (!held)
            return report_failure(game, engine, `took ${runs.join(', ')} with ${Math.floor(own_ms)} ms ` +
                                                `${fixed ? `per move, in every one of ${runs.length} runs` : 'on its clock'}`);
        if (runs.length > 1) game.late_first_runs += 1;
        if (!fixed) game.clock[side] = own_ms - search.elapsed_ms + settings.increment_ms;
        game.thinking_ms += search.elapsed_ms;
        game.slowest_ms = Math.max(game.slowest_ms, search.elapsed_ms);
        game.lowest_clock_ms = Math.min(game.lowest_clock_ms, own_ms - search.elapsed_ms);
        game.depths += search.depth;
        game.searches += 1;
        play_text(chess, search.move);
        game.moves.push(search.move);
    }
}

function parse_arguments(argv) {
    const binary = argv[0];
    for (let i = 1; i + 1 < argv.length; i += 2) {
        const value = Number(argv[i + 1]);
        if (!Number.isFinite(value)) return null;
        if (argv[i] === '--base-ms') settings.base_ms = value;
        else if (argv[i] === '--increment-ms') settings.increment_ms = value;
        else if (argv[i] === '--movetime-ms') settings.movetime_ms = value;
        else if (argv[i] === '--max-plies') settings.max_plies = value;
        else if (argv[i] === '--games') settings.games = value;
        else return null;
    }
    return binary || null;
}

async function main() {
    const binary = parse_arguments(process.argv.slice(2));
    if (!binary) {
        console.error('usage: node play_games.js ENGINE [--base-ms N] [--increment-ms N] [--movetime-ms N] ' +
                      '[--max-plies N] [--games N]');
        return 2;
    }
    const engines = [start_engine(binary, 'engine A'), start_engine(binary, 'engine B')];
    const failed = async () => {
        for (const engine of engines) if (!engine.closed) engine.child.kill('SIGKILL');
        return 1;
    };
    for (const engine of engines) {
        const problem = await handshake(engine);
        if (problem) {
            console.error(`FAILED: ${engine.label} at the handshake: ${problem}`);
            for (const line of engine.transcript) console.error(`  ${line}`);
            if (engine.stderr) console.error(engine.stderr);
            return failed();
        }
    }

    const openings = read_openings().slice(0, settings.games);
    const run_started = performance.now();
    let plies = 0, late_first_runs = 0;
    for (let g = 0; g < openings.length; ++g) {
        // The engines take turns with White.
        const [white, black] = g % 2 === 0 ? engines : [engines[1], engines[0]];
        const game = await play_game(g + 1, openings[g], white, black);
        if (!game) return failed();
        plies += game.moves.length - openings[g].moves.length;
        late_first_runs += game.late_first_runs;
        console.log(`game ${g + 1} (${openings[g].name}): ${game.result} by ${game.reason} after ` +
                    `${game.moves.length} plies in ${game.seconds.toFixed(1)} s (engines thinking ` +
                    `${(game.thinking_ms / 1000).toFixed(1)} s); slowest move ` +
                    `${Math.round(game.slowest_ms)} ms, ` +
                    `${settings.movetime_ms > 0 ? 'least time to spare' : 'lowest clock'} ` +
                    `${Math.round(game.lowest_clock_ms)} ms, ` +
                    `mean depth ${(game.depths / Math.max(1, game.searches)).toFixed(1)}` +
                    (game.late_first_runs ? `; late moves in time when searched again: ${game.late_first_runs}` : ''));
        console.log(`  ${game.moves.join(' ')}`);
    }

    for (const engine of engines) {
        const problem = await quit_engine(engine);
        if (problem) {
            console.error(`FAILED: ${engine.label}: ${problem}`);
            return failed();
        }
    }
    const limit = settings.movetime_ms > 0 ? `within ${settings.movetime_ms} ms each` +
        (late_first_runs ? ` (${late_first_runs} of them only when searched again)` : '') : 'within the clock';
    console.log(`${openings.length} games, ${plies} engine moves, all legal and ${limit}, ` +
                `in ${((performance.now() - run_started) / 1000).toFixed(1)} s`);
    return 0;
}

main().then((status) => { process.exitCode = status; });
