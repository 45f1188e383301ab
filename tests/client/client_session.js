'use strict';
// The engine as a client program sees it through a UCI client library (node-uci, pinned by
// package-lock.json): the handshake and its options, "isready", the reports of a search
// with a node limit, a mate search, several lines at once, a restricted root; and one
// session read byte for byte, because the library trims lines and drops empty ones, and
// an empty line once left its "isready()" waiting for ever.
//
// Usage: node client_session.js ENGINE

const { spawn } = require('node:child_process');
const { Engine } = require('node-uci');

const binary = process.argv[2];
if (!binary) {
    console.error('usage: node client_session.js ENGINE');
    process.exit(2);
}

// A hung engine (or a library waiting for a line that never comes) fails with the name
// of the call instead of running into the test runner's time-out.
const call_timeout_ms = 20000;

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

// The library hands back every "info" line of a search, parsed; the ones with a pv are
// the lines a client shows, and those with nps close an iteration.
const pv_lines = (result) => result.info.filter((info) => info.pv !== undefined);
const iteration_reports = (result) => result.info.filter((info) => info.nps !== undefined && info.pv !== undefined);
const first_move = (info) => info.pv.trim().split(/ +/)[0];
const score_value = (score) => (score.unit === 'mate' ? (score.value > 0 ? 100000 - score.value : -100000 - score.value) : score.value);

// Reports of one search: a pv always with time and nodes, and nodes and time never falling.
function check_reports(result, label) {
    const lines = pv_lines(result);
    check(lines.length > 0, `${label}: no info line with a pv`);
    let nodes = 0;
    let time = 0;
    for (const info of lines) {
        if (!check(info.time !== undefined && info.nodes !== undefined,
                   `${label}: pv line without time or nodes: ${JSON.stringify(info)}`)) return;
        check(info.nodes >= nodes, `${label}: nodes fell from ${nodes} to ${info.nodes}`);
        check(info.time >= time, `${label}: time fell from ${time} to ${info.time}`);
        nodes = info.nodes;
        time = info.time;
    }
}

const node_limit = 20000;
// The limit is looked at every so many capture-search nodes, closer together near the
// limit; a search may run a little past it but never a whole interval.
const node_overrun_allowed = 1024;
const node_limit_positions = [
    ['start position', 'startpos'],
    ['middle game', 'r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1'],
    ['end game', '8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1'],
];
const mate_in_two = 'kbK5/pp6/1P6/8/8/8/8/R7 w - - 0 1';

async function through_library() {
    const engine = new Engine(binary);
    await within_time(engine.init(), 'init()');
    check(engine.id.name === 'Morvane', `handshake: id name is ${JSON.stringify(engine.id.name)}`);
    const expected_options = {
        Hash: { type: 'spin', default: 1, min: 1, max: 1024 },
        MultiPV: { type: 'spin', default: 1, min: 1, max: 32 },
        'Clear Hash': { type: 'button' },
    };
    for (const [name, expected] of Object.entries(expected_options)) {
        const seen = engine.options.get(name);
        check(seen !== undefined && Object.entries(expected).every(([key, value]) => seen[key] === value),
              `handshake: option ${name} is ${JSON.stringify(seen)}, expected ${JSON.stringify(expected)}`);
    }
    await within_time(engine.isready(), 'isready()');

    for (const [label, fen] of node_limit_positions) {
        await within_time(engine.position(fen), `${label}: position()`);
        const result = await within_time(engine.go({ nodes: node_limit }), `${label}: go nodes ${node_limit}`);
        check_reports(result, `${label}, go nodes ${node_limit}`);
        const last = iteration_reports(result).at(-1);
        if (!check(last !== undefined, `${label}: go nodes ${node_limit} closed no iteration`)) continue;
        // A search stopped inside its first root move reports its nodes without a line.
        const counted = result.info.filter((info) => info.nodes !== undefined).at(-1).nodes;
        check(counted >= node_limit && counted <= node_limit + node_overrun_allowed,
              `${label}: go nodes ${node_limit} ended at ${counted} nodes`);
        check(last.depth >= 3, `${label}: go nodes ${node_limit} reached depth ${last.depth} only`);
        check(result.bestmove === first_move(last),
              `${label}: bestmove ${result.bestmove}, the last report's pv starts ${first_move(last)}`);
        console.log(`${label}: go nodes ${node_limit} -> nodes ${counted} depth ${last.depth} bestmove ${result.bestmove}`);
    }

    await within_time(engine.position(mate_in_two), 'mate: position()');
    const mate = await within_time(engine.go({ mate: 2 }), 'go mate 2');
    check_reports(mate, 'go mate 2');
    const mate_report = iteration_reports(mate).at(-1);
    check(mate.bestmove === 'a1a6', `go mate 2: bestmove ${mate.bestmove}, expected a1a6`);
    check(mate_report && mate_report.score.unit === 'mate' && mate_report.score.value === 2,
          `go mate 2: last report ${JSON.stringify(mate_report)}, expected score mate 2`);

    // Several lines: the deepest iteration's three reports, best first, with distinct first
    // moves; the best move is the first line's.
    await within_time(engine.setoption('MultiPV', 3), 'setoption MultiPV 3');
    await within_time(engine.setoption('Clear Hash'), 'setoption Clear Hash');
    await within_time(engine.position('startpos'), 'multipv: position()');
    const multi = await within_time(engine.go({ depth: 5 }), 'MultiPV 3, go depth 5');
    check_reports(multi, 'MultiPV 3');
    const deepest = Math.max(...iteration_reports(multi).map((info) => info.depth));
    const lines = iteration_reports(multi).filter((info) => info.depth === deepest);
    if (check(lines.length === 3, `MultiPV 3: ${lines.length} lines at depth ${deepest}: ${JSON.stringify(lines)}`)) {
        check(lines.every((info, k) => info.multipv === k + 1),
              `MultiPV 3: multipv numbers ${lines.map((info) => info.multipv)}`);
        check(new Set(lines.map(first_move)).size === 3, `MultiPV 3: first moves ${lines.map(first_move)}`);
        check(lines.every((info, k) => k === 0 || score_value(info.score) <= score_value(lines[k - 1].score)),
              `MultiPV 3: scores not best first: ${lines.map((info) => JSON.stringify(info.score))}`);
        check(multi.bestmove === first_move(lines[0]),
              `MultiPV 3: bestmove ${multi.bestmove}, line 1 starts ${first_move(lines[0])}`);
        for (const info of lines) console.log(`MultiPV 3: multipv ${info.multipv} depth ${info.depth} score ${info.score.unit} ${info.score.value} pv ${info.pv}`);
    }
    await within_time(engine.setoption('MultiPV', 1), 'setoption MultiPV 1');

    const allowed = ['a2a3', 'h2h3'];
    await within_time(engine.position('startpos'), 'searchmoves: position()');
    const restricted = await within_time(engine.go({ searchmoves: allowed, depth: 3 }), 'go searchmoves');
    check_reports(restricted, 'searchmoves');
    check(allowed.includes(restricted.bestmove), `searchmoves ${allowed}: bestmove ${restricted.bestmove}`);
    check(pv_lines(restricted).every((info) => allowed.includes(first_move(info))),
          `searchmoves ${allowed}: a pv starts elsewhere`);
    // The library writes "searchmoves" first, so a limit after the moves must still count.
    const restricted_depth = Math.max(0, ...iteration_reports(restricted).map((info) => info.depth));
    check(restricted_depth === 3, `go searchmoves ${allowed.join(' ')} depth 3: searched to depth ${restricted_depth}`);

    await within_time(engine.quit(), 'quit()');
}

// One session as raw bytes: what the library would hide. The "isready" sent with the
// long search is answered during it.
function raw_session() {
    return new Promise((resolve) => {
        const child = spawn(binary, [], { stdio: ['pipe', 'pipe', 'inherit'] });
        let output = '';
        const steps = [
            'uci\nisready\nsetoption name MultiPV value 2\nposition startpos\ngo nodes 300000\nisready\n',
            `setoption name MultiPV value 1\nposition fen ${mate_in_two}\ngo mate 2\n`,
            'isready\nquit\n',
        ];
        let step = 0;
        const next = () => child.stdin.write(steps[step++]);
        const timer = setTimeout(() => child.kill(), call_timeout_ms);
        child.on('error', (error) => failures.push(`raw session: cannot run ${binary}: ${error.message}`));
        child.stdin.on('error', () => {});
        child.stdout.setEncoding('latin1');
        child.stdout.on('data', (chunk) => {
            output += chunk;
            if (step < steps.length && (output.match(/^bestmove /gm) || []).length === step) next();
        });
        child.on('close', () => {
            clearTimeout(timer);
            resolve(output);
        });
        next();
    });
}

function check_raw(output) {
    const lines = output.split('\n');
    check(lines.pop() === '', 'raw session: output does not end with a line end');
    check(!output.includes('\r'), 'raw session: a carriage return in the output');
    const empty = lines.findIndex((line) => line.trim() === '');
    check(empty < 0, `raw session: empty line after ${JSON.stringify(lines[empty - 1])}`);
    check(lines.filter((line) => line === 'readyok ').length === 3,
          `raw session: ${lines.filter((line) => line.startsWith('readyok')).length} readyok lines, expected three "readyok "`);
    check(lines.filter((line) => line.startsWith('bestmove ')).length === 2, 'raw session: not two bestmove lines');
}

async function main() {
    try {
        await through_library();
    } catch (error) {
        failures.push(`through node-uci: ${error.message}`);
    }
    check_raw(await raw_session());
    for (const failure of failures) console.error(`FAIL ${failure}`);
    console.log(failures.length ? `${failures.length} check(s) failed` : 'all client checks passed');
    process.exit(failures.length ? 1 : 0);
}

main();
