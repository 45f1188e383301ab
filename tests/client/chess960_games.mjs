// Chess960 as a client that knows the variant sees it, judged by chessops (pinned by
// package-lock.json): its own Chess960 rules and its own notation for castling, the king
// taking its rook. With UCI_Chess960 on, the engine plays itself from a spread of the 960
// start positions at a small node limit; chessops checks every "bestmove" and the moves
// of every reported line, and the games must castle on both wings. A position where
// castling mates at once must come back as the king taking its rook.
//
// Usage: node chess960_games.mjs ENGINE
//        node chess960_games.mjs --write-epd FILE   (the 960 start positions, one EPD line
//                                                    each, as chessops writes them)

import { spawn } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { createInterface } from 'node:readline';
import { Chess, castlingSide } from 'chessops/chess';
import { makeFen, parseFen } from 'chessops/fen';
import { makeSan } from 'chessops/san';
import { parseUci } from 'chessops/util';

// The back rank of start position n (0 to 959) in the usual numbering, where 518 is the
// standard game: the two bishops, the queen and the knights take the free squares the
// number's digits say, and rook, king, rook fill the three left over in that order.
function back_rank(n) {
    const rank = Array(8).fill('');
    const free = () => rank.flatMap((piece, file) => (piece ? [] : [file]));
    rank[2 * (n % 4) + 1] = 'b';
    n = Math.floor(n / 4);
    rank[2 * (n % 4)] = 'b';
    n = Math.floor(n / 4);
    rank[free()[n % 6]] = 'q';
    n = Math.floor(n / 6);
    const [first, second] = [[0, 1], [0, 2], [0, 3], [0, 4], [1, 2], [1, 3], [1, 4], [2, 3], [2, 4], [3, 4]][n];
    const knight_squares = free();
    rank[knight_squares[first]] = rank[knight_squares[second]] = 'n';
    const [queen_rook, king, king_rook] = free();
    rank[queen_rook] = rank[king_rook] = 'r';
    rank[king] = 'k';
    return rank.join('');
}

// The start position as chessops writes it (X-FEN castling: the rooks are the outermost).
function start_fen(n) {
    const rank = back_rank(n);
    const setup = parseFen(`${rank}/pppppppp/8/8/8/8/PPPPPPPP/${rank.toUpperCase()} w KQkq - 0 1`).unwrap();
    return makeFen(Chess.fromSetup(setup).unwrap().toSetup());
}

if (process.argv[2] === '--write-epd') {
    const lines = [];
    for (let n = 0; n < 960; ++n) lines.push(start_fen(n).split(' ').slice(0, 4).join(' '));
    writeFileSync(process.argv[3], lines.join('\n') + '\n');
    process.exit(0);
}

const binary = process.argv[2];
if (!binary) {
    console.error('usage: node chess960_games.mjs ENGINE | --write-epd FILE');
    process.exit(2);
}

const node_limit = 3000;
const max_plies = 160;
const answer_timeout_ms = 20000;
// Every 87th start position (87 shares no factor with the 4, 4, 6 and 10 choices the
// number encodes, so the pieces land all over the rank) and the standard one, and two with
// the pieces between king and rooks gone, where both sides may castle on either wing from
// the first move.
const start_numbers = [...Array(12).keys()].map((i) => i * 87).concat([518, 959]);
const open_positions = [
    'r4kr1/pppppppp/8/8/8/8/PPPPPPPP/R4KR1 w KQkq - 0 1',
    'rk5r/pppppppp/8/8/8/8/PPPPPPPP/RK5R w KQkq - 0 1',
];
// White castles king side with mate: the f1 rook checks, the king on g1 covers f2 and g2.
const mate_by_castling = '8/8/8/8/4ppp1/2N1pkp1/8/4K2R w K - 0 1';

const failures = [];
function check(condition, message) {
    if (!condition) failures.push(message);
    return condition;
}

// ---- The engine process, line by line ---------------------------------------------------

const engine = spawn(binary, [], { stdio: ['pipe', 'pipe', 'inherit'] });
const lines = [];
let waiting = null;
createInterface({ input: engine.stdout }).on('line', (line) => {
    lines.push(line);
    if (waiting && waiting.test(line)) {
        const { resolve, collected } = waiting;
        waiting = null;
        resolve(collected.concat(lines.splice(0)));
    }
});

const send = (text) => engine.stdin.write(text + '\n');

// Every line up to and including the first that starts with `prefix`.
function read_until(prefix) {
    const at = lines.findIndex((line) => line.startsWith(prefix));
    if (at >= 0) return Promise.resolve(lines.splice(0, at + 1));
    return new Promise((resolve, reject) => {
        const timer = setTimeout(() => reject(new Error(`no "${prefix}" within ${answer_timeout_ms} ms`)),
                                 answer_timeout_ms);
        waiting = {
            test: (line) => line.startsWith(prefix),
            collected: lines.splice(0),
            resolve: (got) => {
                clearTimeout(timer);
                resolve(got);
            },
        };
    });
}

// ---- Judging with chessops -----------------------------------------------------------------

// The move the text names in pos, or null when chessops finds it illegal or unreadable.
function legal_move(pos, text) {
    const move = parseUci(text);
    return move && pos.isLegal(move) ? move : null;
}

// Castling must be written as the king taking its own rook, not as the king's step.
function castling_of(pos, move) {
    const side = castlingSide(pos, move);
    if (!side) return null;
    const target = pos.board.get(move.to);
    check(target && target.role === 'rook' && target.color === pos.turn,
          `castling not written as the king taking its rook in ${makeFen(pos.toSetup())}`);
    return `${pos.turn} ${side === 'a' ? 'queen side' : 'king side'}`;
}

// The moves of a reported line must be legal one after the other.
function check_line(pos, line_text, where) {
    const line = pos.clone();
    for (const text of line_text.trim().split(/ +/)) {
        const move = legal_move(line, text);
        if (!check(move, `${where}: ${text} in the reported line "${line_text}" is illegal`)) return;
        line.play(move);
    }
}

const castlings = new Map();

async function play_game(fen) {
    const pos = Chess.fromSetup(parseFen(fen).unwrap()).unwrap();
    const moves = [];
    const seen = new Map();
    send('ucinewgame');
    for (let ply = 0; ply < max_plies; ++ply) {
        if (pos.isEnd() || pos.halfmoves >= 100) return `${pos.isCheckmate() ? 'mate' : 'draw'} after ${ply} plies`;
        const placement = makeFen(pos.toSetup()).split(' ').slice(0, 4).join(' ');
        seen.set(placement, (seen.get(placement) || 0) + 1);
        if (seen.get(placement) >= 3) return `repetition after ${ply} plies`;
        send(`position fen ${fen}${moves.length ? ' moves ' + moves.join(' ') : ''}`);
        send(`go nodes ${node_limit}`);
        const output = await read_until('bestmove ');
        const where = `${fen} after "${moves.join(' ')}"`;
        const lines_with_pv = output.filter((line) => line.startsWith('info') && line.includes(' pv '));
        if (lines_with_pv.length) check_line(pos, lines_with_pv.at(-1).split(' pv ')[1], where);
        const text = output.at(-1).split(' ')[1];
        const move = legal_move(pos, text);
        if (!check(move, `${where}: bestmove ${text} is illegal`)) return 'stopped by an illegal move';
        const castling = castling_of(pos, move);
        if (castling) castlings.set(castling, (castlings.get(castling) || 0) + 1);
        pos.play(move);
        moves.push(text);
    }
    return `${max_plies} plies played`;
}

async function main() {
    send('uci');
    const handshake = await read_until('uciok');
    check(handshake.includes('option name UCI_Chess960 type check default false'),
          `no UCI_Chess960 option in the handshake:\n${handshake.join('\n')}`);
    send('setoption name UCI_Chess960 value true');
    send('isready');
    await read_until('readyok');

    const games = start_numbers.map((n) => [`start position ${n}`, start_fen(n)]);
    open_positions.forEach((fen, i) => games.push([`open back rank ${i + 1}`, fen]));
    for (const [label, fen] of games) {
        const result = await play_game(fen);
        console.log(`${label} (${fen}): ${result}`);
    }
    console.log(`castling moves: ${JSON.stringify(Object.fromEntries([...castlings].sort()))}`);
    for (const wing of ['queen side', 'king side'])
        check([...castlings.keys()].some((key) => key.endsWith(wing)), `no game castled on the ${wing}`);

    send(`position fen ${mate_by_castling}`);
    send('go depth 3');
    const bestmove = (await read_until('bestmove ')).at(-1);
    const pos = Chess.fromSetup(parseFen(mate_by_castling).unwrap()).unwrap();
    const move = legal_move(pos, bestmove.split(' ')[1]);
    check(bestmove === 'bestmove e1h1' && move && makeSan(pos, move) === 'O-O#',
          `mate by castling: "${bestmove}", wanted bestmove e1h1 (O-O#)`);

    send('quit');
    for (const failure of failures) console.error(`FAIL ${failure}`);
    process.exit(failures.length ? 1 : 0);
}

main().catch((error) => {
    console.error(`FAIL ${error.message}`);
    engine.kill();
    process.exit(1);
});
