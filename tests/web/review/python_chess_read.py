#!/usr/bin/env python3
"""Reads a PGN file with python-chess, as another program would, and prints what it found
as JSON: for each game its errors and, for each main-line move, the SAN, NAGs, comment,
the [%eval] python-chess makes of it (White's point of view) and each variation's moves.
Exits 77 (skipped) when python-chess cannot be imported."""
import json
import sys

try:
    import chess
    import chess.pgn
except ImportError:
    print("SKIP: python-chess is not importable (set PYTHONPATH to its source)")
    sys.exit(77)


def line_sans(node):
    sans = []
    while node is not None:
        sans.append(node.san())
        node = node.variations[0] if node.variations else None
    return sans


def score_text(node):
    score = node.eval()
    if score is None:
        return None
    white = score.white()
    return f"#{white.mate()}" if white.is_mate() else f"{white.score() / 100:.2f}"


games = []
with open(sys.argv[1], encoding="utf-8") as f:
    while (game := chess.pgn.read_game(f)) is not None:
        moves = []
        for node in game.mainline():
            moves.append({
                "san": node.san(),
                "nags": sorted(node.nags),
                "comment": " ".join(node.comments) if hasattr(node, "comments") else node.comment,
                "eval": score_text(node),
                "variations": [line_sans(v) for v in node.parent.variations[1:]] if node.is_main_variation() else [],
            })
        games.append({"errors": [str(e) for e in game.errors], "fen": game.board().fen(), "moves": moves})
print(json.dumps(games))
