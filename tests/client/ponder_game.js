'use strict';
// A game between two engine processes with pondering on, driven through the UCI client
// library (node-uci, pinned) as a client program drives it: after each "bestmove X ponder
// Y" the mover ponders ("go ponder" on the position after X and Y, with the clocks of the
// game); when the opponent's move is Y it sends "ponderhit" and takes the answer, and
// otherwise it writes "stop" (the library's stop() serves only goInfinite()), drops the
// answer and searches the real position. chess.js judges every move and ponder move.
// "ponderhit" is written directly too: the library's ponderhit() sends "isready" behind
// it, and when "bestmove" and "readyok" reach it in one chunk, its go() looks only at the
// chunk's last line and never sees the "bestmove".
// Two plies are forced so that both paths run in every game: one where the mover plays the
// move the other side expects, one where it plays anything else.
//
// Usage: node ponder_game.js ENGINE

const { Engine } = require('node-uci');
const { Chess } = require('chess.js');

const binary = process.argv[2];
if (!binary) {
    console.error('usage: node ponder_game.js ENGINE');
    process.exit(2);
}

const call_timeout_ms = 20000;
const start_ms = 10000;
const increment_ms = 100;
const max_plies = 60;
const forced_hit_ply = 6;
const forced_miss_ply = 9;

const failures = [];
function check(condition, message) {
    if (!condition) failures.push(message);
    return condition;
}

function within_time(promise, what) {
    let timer;
    const timeout = new Promise((_, reject) => {
        timer = setTimeout(() => reject(new Error(`${what}: no answer within ${call_timeout_ms} ms`)), call_timeout_ms);
    });
    return Promise.race([promise, timeout]).finally(() => clearTimeout(timer));
}

const uci_of = (move) => move.from + move.to + (move.promotion || '');

// The move in UCI text as chess.js has it, when it is legal in `game`.
function legal_in(game, text) {
    return game.moves({ verbose: true }).find((move) => uci_of(move) === text);
}

// One side: its engine, its clock, and the ponder search it has running, if any.
function side(engine, colour) {
    return { engine, colour, clock_ms: start_ms, pondering: null };
}

function go_limits(clocks) {
    return { wtime: clocks.w, btime: clocks.b, winc: increment_ms, binc: increment_ms };
}

async function play() {
    const sides = { w: side(new Engine(binary), 'w'), b: side(new Engine(binary), 'b') };
    for (const s of Object.values(sides)) {
        await within_time(s.engine.init(), 'init()');
        const ponder_option = s.engine.options.get('Ponder');
        check(ponder_option && ponder_option.type === 'check' && ponder_option.default === false,
              `handshake: option Ponder is ${JSON.stringify(ponder_option)}`);
        await within_time(s.engine.setoption('Ponder', true), 'setoption Ponder true');
        await within_time(s.engine.isready(), 'isready()');
    }
    const game = new Chess();
    const played = [];
    let hits = 0, misses = 0, saved_ms = 0;
    while (!game.isGameOver() && played.length < max_plies) {
        const mover = sides[game.turn()];
        const other = sides[game.turn() === 'w' ? 'b' : 'w'];
        const clocks = { w: sides.w.clock_ms, b: sides.b.clock_ms };
        const started = Date.now();
        let result;
        const last = played.at(-1);
        if (mover.pondering && mover.pondering.expected === last) {
            hits += 1;
            mover.pondering.released = true;
            mover.engine.write('ponderhit');
            result = await within_time(mover.pondering.answer, 'bestmove after ponderhit');
            saved_ms += started - mover.pondering.since;
        } else {
            if (mover.pondering) {
                misses += 1;
                mover.pondering.released = true;
                mover.engine.write('stop');
                await within_time(mover.pondering.answer, 'bestmove after stop');
            }
            await within_time(mover.engine.position('startpos', played), 'position()');
            result = await within_time(mover.engine.go(go_limits(clocks)), 'go()');
        }
        if (mover.pondering) {
            check(!mover.pondering.answered_early,
                  `ply ${played.length + 1}: bestmove of the ponder search before ponderhit or stop`);
        }
        mover.pondering = null;
        const used_ms = Date.now() - started;
        mover.clock_ms += increment_ms - used_ms;
        if (!check(mover.clock_ms > 0, `ply ${played.length + 1}: ${mover.colour} lost on time (${used_ms} ms used)`)) break;

        let move = result.bestmove;
        if (!check(legal_in(game, move), `ply ${played.length + 1}: illegal bestmove ${move} after ${played.join(' ')}`)) break;
        // The forced plies: the move the other side expects, or any other.
        if (played.length + 1 === forced_hit_ply && other.pondering) move = other.pondering.expected;
        if (played.length + 1 === forced_miss_ply && other.pondering) {
            move = game.moves({ verbose: true }).map(uci_of).find((text) => text !== other.pondering.expected);
        }
        const ponder = result.ponder;
        game.move(legal_in(game, move));
        played.push(move);
        // A forced ply leaves the engine's line behind, ponder move and all.
        if (!ponder || game.isGameOver() || move !== result.bestmove) continue;
        if (!check(legal_in(game, ponder), `ply ${played.length}: ponder move ${ponder} illegal after ${move}`)) continue;

        // Ponder on the expected reply, with the clocks as they will stand after it.
        await within_time(mover.engine.position('startpos', [...played, ponder]), 'ponder position()');
        const pondering = { expected: ponder, since: Date.now(), answered_early: false, released: false };
        pondering.answer = mover.engine.go({ ...go_limits({ w: sides.w.clock_ms, b: sides.b.clock_ms }), ponder: true });
        pondering.answer.then(() => { pondering.answered_early = !pondering.released; });
        mover.pondering = pondering;
    }
    // A game that ends with a search still pondering: "stop" releases it.
    for (const s of Object.values(sides)) {
        if (s.pondering) {
            s.pondering.released = true;
            s.engine.write('stop');
            await within_time(s.pondering.answer, 'bestmove after the last stop');
        }
        await within_time(s.engine.quit(), 'quit()');
    }
    check(hits >= 1, `no ponder hit in ${played.length} plies`);
    check(misses >= 1, `no ponder miss in ${played.length} plies`);
    console.log(`${played.length} plies, ${hits} ponder hits, ${misses} misses, ` +
                `${hits ? Math.round(saved_ms / hits) : 0} ms pondered per hit; ` +
                `clocks w ${sides.w.clock_ms} b ${sides.b.clock_ms} ms`);
    console.log(played.join(' '));
}

play()
    .catch((error) => failures.push(String(error.stack || error)))
    .finally(() => {
        for (const failure of failures) console.error(`FAIL ${failure}`);
        console.log(failures.length ? `${failures.length} failed` : 'ponder game passed');
        process.exit(failures.length ? 1 : 0);
    });
