#!/usr/bin/env python3
"""Fits the engine's win/draw/loss model to self-play games.

Reads PGN files whose moves are in UCI notation, each followed by a comment that begins
with the mover's score in pawns ("{+0.31/9 0.034s}", "{-M4/12 ...}", "{book}"): the form
fastchess writes with "-pgnout notation=uci". Every move with a centipawn score is one
position: the score, the material on the board before the move (pawns 1, minors 3,
rooks 5, queens 9, both sides) and the game's result for the mover. Book moves, mate
scores and moves without a score are left out.

The model, for the score s of the side to move and the material m:
    win  = 1 / (1 + exp((a - s) / b)),  loss = 1 / (1 + exp((a + s) / b)),  draw the rest,
    a = a0 + a1 x + a2 x^2 + a3 x^3,    b likewise,    x = clamp(m, LOW, 78) / 78.
The eight coefficients are those of greatest likelihood of the results, found by Fisher
scoring. The script prints the data's figures, the coefficients as the engine's table
(eval/wdl.cpp), and the predicted against the observed results by score and by material.

Only the standard library is used.

    tools/fit_wdl.py games.pgn [more.pgn ...] [--low 10]
"""

import argparse
import math
import re
import sys

PIECE_VALUE = {"p": 1, "n": 3, "b": 3, "r": 5, "q": 9, "k": 0}
HIGHEST_MATERIAL = 78
START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"

TAG = re.compile(r'^\[(\w+)\s+"(.*)"\]\s*$')
# A move in UCI notation, or a comment.
TOKEN = re.compile(r"\{([^}]*)\}|([a-h][1-8][a-h][1-8][nbrq]?)")
SCORE = re.compile(r"^\s*([+-]?)(M?)(\d+(?:\.\d+)?)/")


def square(text):
    return (ord(text[0]) - ord("a")) + 8 * (ord(text[1]) - ord("1"))


def board_from_fen(fen):
    board = [None] * 64
    rows = fen.split()[0].split("/")
    for r, row in enumerate(rows):
        f = 0
        for c in row:
            if c.isdigit():
                f += int(c)
            else:
                board[8 * (7 - r) + f] = c
                f += 1
    return board, fen.split()[1]


def material(board):
    return sum(PIECE_VALUE[p.lower()] for p in board if p)


def make_move(board, move):
    """Plays a move on the square list: enough bookkeeping for the material and for
    the moves that follow (captures, en passant, castling, promotion)."""
    frm, to = square(move[0:2]), square(move[2:4])
    piece = board[frm]
    if piece is None:
        raise ValueError("no piece on " + move[0:2])
    if piece in "Pp" and frm % 8 != to % 8 and board[to] is None:
        board[to - 8 if piece == "P" else to + 8] = None  # en passant
    if piece in "Kk" and abs(frm % 8 - to % 8) == 2 and frm // 8 == to // 8:
        rook_from, rook_to = (frm + 3, frm + 1) if to > frm else (frm - 4, frm - 1)
        board[rook_to], board[rook_from] = board[rook_from], None
    board[to], board[frm] = piece, None
    if len(move) == 5:
        board[to] = move[4].upper() if piece == "P" else move[4]


def read_games(path):
    """Yields (tags, movetext) for each game of a PGN file."""
    tags, moves = {}, []
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            m = TAG.match(line)
            if m:
                if moves:
                    yield tags, " ".join(moves)
                    tags, moves = {}, []
                tags[m.group(1)] = m.group(2)
            elif line.strip():
                moves.append(line.strip())
    if tags or moves:
        yield tags, " ".join(moves)


def positions_of_game(tags, movetext, counts):
    """Yields (material, score for the mover, result for the mover: 1, 0 or -1)."""
    result = {"1-0": 1, "0-1": -1, "1/2-1/2": 0}.get(tags.get("Result"))
    if result is None:
        counts["unfinished"] += 1
        return
    counts["games"] += 1
    counts["results"][result] += 1
    board, side = board_from_fen(tags.get("FEN", START_FEN))
    white = side == "w"
    pending = None  # (material, white to move) of the last move, waiting for its comment
    for comment, move in TOKEN.findall(movetext):
        if move:
            pending = (material(board), white)
            make_move(board, move)
            white = not white
            continue
        if pending is None:
            continue
        m, mover_white = pending
        pending = None
        counts["moves"] += 1
        s = SCORE.match(comment)
        if comment.strip().startswith("book") or not s:
            counts["book or no score"] += 1
            continue
        if s.group(2) == "M":
            counts["mate"] += 1
            continue
        cp = round(float(s.group(3)) * 100) * (-1 if s.group(1) == "-" else 1)
        yield m, cp, result if mover_white else -result


def logistic(u):
    if u < -40:
        return 0.0
    if u > 40:
        return 1.0
    return 1.0 / (1.0 + math.exp(-u))


def cubic(c, x):
    return ((c[3] * x + c[2]) * x + c[1]) * x + c[0]


def model(a, b, s):
    """Win, draw and loss probabilities."""
    win = logistic((s - a) / b)
    loss = logistic((-s - a) / b)
    return win, 1.0 - win - loss, loss


def x_of(m, low):
    return min(max(m, low), HIGHEST_MATERIAL) / HIGHEST_MATERIAL


def score_and_fisher(params, bins, low):
    """Log-likelihood, its gradient and the Fisher information, over the bins
    {(material, score): [wins, draws, losses]}. The terms are summed per material first:
    a and b depend on the material alone."""
    ca, cb = params[:4], params[4:]
    per_material = {}
    loglik = 0.0
    eps = 1e-12
    for (m, s), (nw, nd, nl) in bins.items():
        x = x_of(m, low)
        a, b = cubic(ca, x), cubic(cb, x)
        if b <= 1.0 or a < 0.0:
            return -math.inf, None, None
        pw, pd, pl = model(a, b, s)
        pd = max(pd, eps)
        pw, pl = max(pw, eps), max(pl, eps)
        loglik += nw * math.log(pw) + nd * math.log(pd) + nl * math.log(pl)
        u, v = (s - a) / b, (-s - a) / b
        dw_du, dl_dv = pw * (1 - pw), pl * (1 - pl)
        # d/da and d/db of each probability
        dw = (-dw_du / b, -dw_du * u / b)
        dl = (-dl_dv / b, -dl_dv * v / b)
        dd = (-dw[0] - dl[0], -dw[1] - dl[1])
        n = nw + nd + nl
        g = [nw / pw * dw[k] + nd / pd * dd[k] + nl / pl * dl[k] for k in range(2)]
        f = [[n * (dw[i] * dw[j] / pw + dd[i] * dd[j] / pd + dl[i] * dl[j] / pl) for j in range(2)] for i in range(2)]
        acc = per_material.setdefault(x, [0.0, 0.0, 0.0, 0.0, 0.0])
        acc[0] += g[0]
        acc[1] += g[1]
        acc[2] += f[0][0]
        acc[3] += f[0][1]
        acc[4] += f[1][1]
    grad = [0.0] * 8
    fisher = [[0.0] * 8 for _ in range(8)]
    for x, (ga, gb, faa, fab, fbb) in per_material.items():
        powers = [1.0, x, x * x, x * x * x]
        for i in range(4):
            grad[i] += ga * powers[i]
            grad[4 + i] += gb * powers[i]
            for j in range(4):
                pp = powers[i] * powers[j]
                fisher[i][j] += faa * pp
                fisher[i][4 + j] += fab * pp
                fisher[4 + i][j] += fab * pp
                fisher[4 + i][4 + j] += fbb * pp
    return loglik, grad, fisher


def solve(matrix, vector):
    """Gaussian elimination with partial pivoting."""
    n = len(vector)
    a = [row[:] + [vector[i]] for i, row in enumerate(matrix)]
    for c in range(n):
        p = max(range(c, n), key=lambda r: abs(a[r][c]))
        a[c], a[p] = a[p], a[c]
        if abs(a[c][c]) < 1e-300:
            raise ZeroDivisionError("singular system")
        for r in range(c + 1, n):
            k = a[r][c] / a[c][c]
            for j in range(c, n + 1):
                a[r][j] -= k * a[c][j]
    out = [0.0] * n
    for r in range(n - 1, -1, -1):
        out[r] = (a[r][n] - sum(a[r][j] * out[j] for j in range(r + 1, n))) / a[r][r]
    return out


def fit(bins, low, start):
    params = list(start)
    loglik, grad, fisher = score_and_fisher(params, bins, low)
    for iteration in range(100):
        damping = 1e-9
        while True:
            damped = [[fisher[i][j] + (damping * fisher[i][i] if i == j else 0.0) for j in range(8)] for i in range(8)]
            step = solve(damped, grad)
            trial = [p + d for p, d in zip(params, step)]
            t_loglik, t_grad, t_fisher = score_and_fisher(trial, bins, low)
            if t_loglik >= loglik:
                break
            damping *= 10
            if damping > 1e6:
                return params, loglik
        gain = t_loglik - loglik
        params, loglik, grad, fisher = trial, t_loglik, t_grad, t_fisher
        if gain < 1e-7:
            break
    return params, loglik


def table(title, bands, bins, params, low, key):
    """Predicted and observed win/draw/loss by the band of `key` (score or material)."""
    sums = [[0, 0.0, 0.0, 0.0, 0, 0, 0] for _ in bands]
    ca, cb = params[:4], params[4:]
    for (m, s), (nw, nd, nl) in bins.items():
        v = key(m, s)
        for i, (lo, hi, _) in enumerate(bands):
            if lo <= v <= hi:
                x = x_of(m, low)
                pw, pd, pl = model(cubic(ca, x), cubic(cb, x), s)
                n = nw + nd + nl
                acc = sums[i]
                acc[0] += n
                acc[1] += n * pw
                acc[2] += n * pd
                acc[3] += n * pl
                acc[4] += nw
                acc[5] += nd
                acc[6] += nl
                break
    print()
    print(title)
    print()
    print("| band | positions | predicted W / D / L (per mille) | observed W / D / L (per mille) |")
    print("|---|---:|---:|---:|")
    for (lo, hi, name), (n, pw, pd, pl, ow, od, ol) in zip(bands, sums):
        if n == 0:
            continue
        pred = " / ".join(str(round(1000 * v / n)) for v in (pw, pd, pl))
        obs = " / ".join(str(round(1000 * v / n)) for v in (ow, od, ol))
        print(f"| {name} | {n} | {pred} | {obs} |")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("pgn", nargs="+")
    parser.add_argument("--low", type=int, default=10, help="lowest material the model tells apart")
    args = parser.parse_args()

    counts = {"games": 0, "unfinished": 0, "moves": 0, "book or no score": 0, "mate": 0, "results": {1: 0, 0: 0, -1: 0}}
    bins = {}
    positions = 0
    for path in args.pgn:
        for tags, movetext in read_games(path):
            for m, cp, r in positions_of_game(tags, movetext, counts):
                cell = bins.setdefault((m, cp), [0, 0, 0])
                cell[{1: 0, 0: 1, -1: 2}[r]] += 1
                positions += 1
    if positions == 0:
        sys.exit("no positions with a centipawn score")
    res = counts["results"]
    print(f"games {counts['games']} (white wins {res[1]}, draws {res[0]}, black wins {res[-1]}), "
          f"unfinished {counts['unfinished']}")
    print(f"moves {counts['moves']}: book or without a score {counts['book or no score']}, "
          f"mate scores {counts['mate']}, positions fitted {positions}")

    params, loglik = fit(bins, args.low, [150.0, 0.0, 0.0, 0.0, 150.0, 0.0, 0.0, 0.0])
    print(f"log-likelihood {loglik:.1f}, per position {loglik / positions:.5f}")
    fmt = lambda c: ", ".join(f"{v:.4f}" for v in c)
    print(f"constexpr double wdl_a[4] = {{{fmt(params[:4])}}};")
    print(f"constexpr double wdl_b[4] = {{{fmt(params[4:])}}};")
    print()
    print("| material | a | b |")
    print("|---:|---:|---:|")
    for m in (args.low, 20, 30, 40, 50, 60, 70, 78):
        x = x_of(m, args.low)
        print(f"| {m} | {cubic(params[:4], x):.1f} | {cubic(params[4:], x):.1f} |")

    score_bands = [(-10 ** 6, -601, "below -600"), (-600, -301, "-600 to -301"), (-300, -151, "-300 to -151"),
                   (-150, -76, "-150 to -76"), (-75, -26, "-75 to -26"), (-25, 25, "-25 to 25"),
                   (26, 75, "26 to 75"), (76, 150, "76 to 150"), (151, 300, "151 to 300"),
                   (301, 600, "301 to 600"), (601, 10 ** 6, "above 600")]
    table("By score (centipawns, the side to move's)", score_bands, bins, params, args.low,
          lambda m, s: s)
    material_bands = [(0, 9, "0 to 9"), (10, 19, "10 to 19"), (20, 29, "20 to 29"), (30, 39, "30 to 39"),
                      (40, 49, "40 to 49"), (50, 59, "50 to 59"), (60, 69, "60 to 69"), (70, 78, "70 to 78")]
    table("By material (pawns 1, minors 3, rooks 5, queens 9)", material_bands, bins, params, args.low,
          lambda m, s: m)
    # Where the score is not near 0 the material decides most: the same by material, for
    # the mover a little ahead.
    table("By material, scores 50 to 150", material_bands, bins, params, args.low,
          lambda m, s: m if 50 <= s <= 150 else -1)


if __name__ == "__main__":
    main()
