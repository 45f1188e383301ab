#!/usr/bin/env python3
"""How often a level misses a mate in one, and how often it leaves a piece to be taken.

Each level searches each position of two small sets many times, as in a game (a ten-second
clock with an increment, a new game before each search). A full-strength Morvane judges
every answer: in a mate-in-one position the answer misses when the position after it is
not checkmate; in a position where the side to move has a piece en prise the answer
leaves it to be taken when it is at least one and a half pawns worse than the best move at
depth 8.

    tools/level_blunders.py build/morvane [searches per position] [level ...]
"""
import subprocess
import sys

MATE_IN_ONE = [
    "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1",
    "r5k1/5ppp/8/8/8/8/5PPP/6K1 b - - 0 1",
    "r1bqkbnr/pppp1ppp/2n5/4p3/2B1P3/5Q2/PPPP1PPP/RNB1K1NR w KQkq - 4 4",
    "rnbqkbnr/ppppp2p/5p2/6p1/4P3/8/PPPP1PPP/RNBQKBNR w KQkq g6 0 3",
    "6rk/6pp/8/6N1/8/8/1PP5/1K6 w - - 0 1",
]

PIECE_EN_PRISE = [
    "rnbqkbnr/ppp2ppp/3p4/4N3/4P3/8/PPPP1PPP/RNBQKB1R w KQkq - 0 3",
    "rn1qkbnr/ppp1pppp/8/3p4/3P2b1/5P2/PPP1P1PP/RNBQKBNR b KQkq - 0 3",
    "r1bqkbnr/pppp1ppp/8/4p3/3nP3/2P2N2/PP1P1PPP/RNBQKB1R b KQkq - 0 4",
    "rnb1kbnr/pppp1ppp/8/4p3/3Pq3/2N5/PPP1PPPP/R1BQKBNR b KQkq - 1 3",
    "rnbqkb1r/pppppppp/5n2/4P3/8/8/PPPP1PPP/RNBQKBNR b KQkq - 0 2",
]


class Engine:
    def __init__(self, command, options):
        self.process = subprocess.Popen([command], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.send("uci")
        self.wait("uciok")
        for name, value in options:
            self.send(f"setoption name {name} value {value}")
        self.send("isready")
        self.wait("readyok")

    def send(self, line):
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()

    def wait(self, prefix):
        lines = []
        while True:
            line = self.process.stdout.readline()
            if not line:
                raise RuntimeError("the engine ended")
            lines.append(line.rstrip("\n"))
            if line.startswith(prefix):
                return lines

    def search(self, position, go):
        self.send("ucinewgame")
        self.send(position)
        self.send(go)
        lines = self.wait("bestmove")
        score = None
        for line in lines:
            words = line.split()
            if "score" in words:
                at = words.index("score")
                score = (words[at + 1], int(words[at + 2]))
        return lines[-1].split()[1], score

    def close(self):
        self.send("quit")
        self.process.wait()


def as_cp(score):
    kind, value = score
    if kind == "mate":
        return 100000 - value if value > 0 else -100000 - value
    return value


def main():
    command = sys.argv[1]
    searches = int(sys.argv[2]) if len(sys.argv) > 2 else 100
    levels = [int(e) for e in sys.argv[3:]] or [400, 600, 800, 1000]
    judge = Engine(command, [])
    judged = {}

    def mates(fen, move):
        key = ("mate", fen, move)
        if key not in judged:
            _, score = judge.search(f"position fen {fen} moves {move}", "go depth 1")
            judged[key] = score == ("mate", 0)
        return judged[key]

    def loss(fen, move):
        key = ("loss", fen, move)
        if key not in judged:
            _, best = judge.search(f"position fen {fen}", "go depth 8")
            _, after = judge.search(f"position fen {fen} moves {move}", "go depth 7")
            judged[key] = as_cp(best) + as_cp(after)  # the reply's score is the opponent's
        return judged[key]

    print("| level | mate in one missed | piece left to be taken |")
    print("|---|---|---|")
    for elo in levels:
        level = Engine(command, [("UCI_LimitStrength", "true"), ("UCI_Elo", elo)])
        go = "go wtime 10000 btime 10000 winc 100 binc 100"
        missed = sum(not mates(fen, level.search(f"position fen {fen}", go)[0])
                     for fen in MATE_IN_ONE for _ in range(searches))
        hung = sum(loss(fen, level.search(f"position fen {fen}", go)[0]) >= 150
                   for fen in PIECE_EN_PRISE for _ in range(searches))
        level.close()
        total_mates, total_hangs = len(MATE_IN_ONE) * searches, len(PIECE_EN_PRISE) * searches
        print(f"| {elo} | {100 * missed / total_mates:.1f}% ({missed} of {total_mates}) "
              f"| {100 * hung / total_hangs:.1f}% ({hung} of {total_hangs}) |", flush=True)
    judge.close()


if __name__ == "__main__":
    main()
