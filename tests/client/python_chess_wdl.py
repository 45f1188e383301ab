#!/usr/bin/env python3
"""The engine through python-chess, as an analysis program reads it: with UCI_ShowWDL
on, every analysis result carries info["wdl"] (the side to move's chances, summing to
1000), certain for a mate, on every line of a MultiPV analysis; with it off, none.
Exits 77 (skipped) when python-chess cannot be imported."""
import sys

try:
    import chess
    import chess.engine
except ImportError:
    print("SKIP: python-chess is not importable (set PYTHONPATH to its source)")
    sys.exit(77)


def relative_wdl(info):
    w = info["wdl"].relative if "wdl" in info else None
    return (w.wins, w.draws, w.losses) if w else None


def main(binary):
    failures = []

    def check(condition, what):
        if not condition:
            failures.append(what)

    with chess.engine.SimpleEngine.popen_uci(binary) as engine:
        check("UCI_ShowWDL" in engine.options, "UCI_ShowWDL is not among the options")
        check(engine.options["UCI_ShowWDL"].default is False, "UCI_ShowWDL is not off by default")

        engine.configure({"UCI_ShowWDL": True})
        # Black to move, a rook down: the side to move's view is a loss.
        board = chess.Board("8/5k2/8/3R4/8/8/2K5/8 b - - 0 1")
        info = engine.analyse(board, chess.engine.Limit(depth=6))
        # python-chess keeps the side to move's view as the relative one.
        wdl = info["wdl"].relative if "wdl" in info else None
        check(wdl is not None, "no wdl in a depth 6 analysis")
        if wdl is not None:
            check(wdl.total() == 1000, f"wdl {wdl} does not sum to 1000")
            check(wdl.losses > wdl.wins, f"a rook down, wdl {wdl} is not a loss for the side to move")
            check(info["score"].white().score() > 0, "the score is not White's win")
            check(info["wdl"].white().wins == wdl.losses, "python-chess's White view is not the mirror")

        infos = engine.analyse(chess.Board(), chess.engine.Limit(depth=5), multipv=3)
        check(len(infos) == 3, f"{len(infos)} lines for MultiPV 3")
        for k, line in enumerate(infos):
            check("wdl" in line and line["wdl"].relative.total() == 1000, f"MultiPV line {k + 1}: {line.get('wdl')}")

        mate = engine.analyse(chess.Board("6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1"), chess.engine.Limit(depth=3))
        check(mate["score"].relative == chess.engine.Mate(1), f"mate in one scored {mate['score']}")
        check(relative_wdl(mate) == (1000, 0, 0), f"mate in one: wdl {mate.get('wdl')}")

        mated = engine.analyse(chess.Board("7k/8/6K1/8/8/8/8/1Q6 b - - 0 1"), chess.engine.Limit(depth=4))
        check(relative_wdl(mated) == (0, 0, 1000), f"mated in one: wdl {mated.get('wdl')}")

        engine.configure({"UCI_ShowWDL": False})
        off = engine.analyse(chess.Board(), chess.engine.Limit(depth=4))
        check("wdl" not in off, f"wdl {off.get('wdl')} with the option off")

    for f in failures:
        print("FAIL:", f)
    if not failures:
        print("python-chess", chess.__version__, "reads wdl from", binary)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
