// The board: cm-chessboard with its markers (the last move, a king in check, legal
// targets), arrows (a hint, the best line), promotion dialog, and accessibility
// (keyboard moves, a form to type a move, the position for screen readers).
import { Chessboard, COLOR, INPUT_EVENT_TYPE } from "cm-chessboard/src/Chessboard.js";
import { Markers, MARKER_TYPE } from "cm-chessboard/src/extensions/markers/Markers.js";
import { Arrows, ARROW_TYPE } from "cm-chessboard/src/extensions/arrows/Arrows.js";
import { PromotionDialog } from "cm-chessboard/src/extensions/promotion-dialog/PromotionDialog.js";
import { Accessibility } from "cm-chessboard/src/extensions/accessibility/Accessibility.js";
import { Chess } from "chess.js";

const last_move_marker = { class: "marker-last-move", slice: "markerSquare" };
const check_marker = { class: "marker-check", slice: "markerCircleFilled" };

// A board in an element; on_move({from, to, promotion}) gets each legal move the person
// makes, may_move() says whether the person may move now.
export function create_board(element, { fen, may_move, on_move }) {
  const board = new Chessboard(element, {
    position: fen,
    assetsUrl: "./vendor/cm-chessboard/assets/",
    style: { pieces: { file: "pieces/standard.svg" }, animationDuration: 150 },
    extensions: [
      { class: Markers, props: { autoMarkers: null } },
      { class: Arrows },
      { class: PromotionDialog },
      { class: Accessibility, props: { keyboardMoveInput: true, boardAsTable: false, piecesAsList: true, language: "en" } },
    ],
  });
  draw_at_once(board);
  const view = { board, fen, rules: new Chess(fen) };

  board.enableMoveInput((event) => {
    const rules = view.rules;
    if (event.type === INPUT_EVENT_TYPE.moveInputStarted) {
      if (!may_move()) return false;
      const moves = rules.moves({ square: event.squareFrom, verbose: true });
      board.addLegalMovesMarkers(moves);
      return moves.length > 0;
    }
    if (event.type === INPUT_EVENT_TYPE.moveInputCanceled || event.type === INPUT_EVENT_TYPE.moveInputFinished) {
      board.removeLegalMovesMarkers();
      return;
    }
    if (event.type !== INPUT_EVENT_TYPE.validateMoveInput) return;
    if (!may_move()) return false;
    const from = String(event.squareFrom).toLowerCase().trim();
    const to = String(event.squareTo).toLowerCase().trim();
    const legal = rules.moves({ square: from, verbose: true }).filter((m) => m.to === to);
    if (legal.length === 0) return false;
    if (legal.some((m) => m.promotion)) {
      board.showPromotionDialog(to, rules.turn() === "w" ? COLOR.white : COLOR.black, (result) => {
        if (result?.piece) on_move({ from, to, promotion: result.piece.charAt(1) });
        else show(view, view.fen, view.last, false);
      });
      return true;
    }
    // Taken after the board has moved the piece itself, so that the position the page
    // then shows is the last word.
    queueMicrotask(() => {
      on_move({ from, to });
      // The typed move form keeps its squares otherwise, and the next move typed would
      // be appended to them.
      for (const input of element.querySelectorAll(".cm-chessboard-accessibility form input")) input.value = "";
    });
    return true;
  });
  return view;
}

// cm-chessboard draws every change of position on later animation frames, even one that is
// not animated (a dragged piece set down, the engine's reply), and takes no new move until
// that drawing is done. Where frames come slowly (a busy machine, a slow phone, a tab in the
// background) a move made right after another was dropped: the piece snapped back. A change
// that is not animated is therefore drawn at once when nothing else is being drawn; an
// animated one, or one behind it, still waits its turn.
function draw_at_once(board) {
  const queue = board.positionAnimationsQueue;
  const enqueue = queue.enqueuePositionChange.bind(queue);
  queue.enqueuePositionChange = (from, to, animated) => {
    if (animated || queue.workingOnPromise || queue.queue.length > 0) return enqueue(from, to, animated);
    board.view.redrawPieces(to.squares);
    return Promise.resolve();
  };
}

// Shows a position: the last move and a king in check marked. Not animated by default:
// a piece is then where the board says it is the moment the position changes, so a move
// made right after the engine's reply is taken.
export function show(view, fen, last_move = null, animated = false) {
  const { board } = view;
  view.fen = fen;
  view.last = last_move;
  view.rules = new Chess(fen);
  board.setPosition(fen, animated);
  board.removeMarkers(last_move_marker);
  board.removeMarkers(check_marker);
  if (last_move) {
    board.addMarker(last_move_marker, last_move.from);
    board.addMarker(last_move_marker, last_move.to);
  }
  if (view.rules.inCheck()) {
    const king = view.rules.findPiece({ type: "k", color: view.rules.turn() })[0];
    board.addMarker(check_marker, king);
  }
  board.svg?.setAttribute?.("data-fen", fen);
  element_of(view).dataset.fen = fen;
  element_of(view).dataset.lastMove = last_move ? last_move.from + last_move.to : "";
}

function element_of(view) {
  return view.board.context;
}

// cm-chessboard turns the board on later animation frames and takes one turn at a time, so
// the orientation is said (data-orientation) only once the board shows it, and a turn asked
// for during another is made after it; a drag made in between meets the board as it is drawn.
export function set_orientation(view, colour) {
  view.wanted_orientation = colour;
  if (view.turning) return;
  const c = colour === "b" ? COLOR.black : COLOR.white;
  if (view.board.getOrientation() === c) {
    element_of(view).dataset.orientation = colour;
    return;
  }
  // A turn that fails still frees the next one.
  view.turning = Promise.resolve(view.board.setOrientation(c, false)).catch(() => {}).then(() => {
    view.turning = null;
    set_orientation(view, view.wanted_orientation);
  });
}

export function orientation(view) {
  return view.board.getOrientation() === COLOR.black ? "b" : "w";
}

// Arrows for moves ("e2e4"), the first the strongest.
export function show_arrows(view, moves, type = "hint") {
  view.board.removeArrows();
  const types = { hint: ARROW_TYPE.info, best: ARROW_TYPE.success, line: ARROW_TYPE.secondary };
  moves.forEach((m, i) => {
    if (m && m.length >= 4) view.board.addArrow(i === 0 ? types[type] : types.line, m.slice(0, 2), m.slice(2, 4));
  });
  element_of(view).dataset.arrows = moves.join(" ");
}

export function clear_arrows(view) {
  view.board.removeArrows();
  element_of(view).dataset.arrows = "";
}

export { MARKER_TYPE };
