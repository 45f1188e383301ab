// The Games tab: the finished games kept in this browser, newest first, each to open in
// the Analyse tab, to review, to download as PGN, or to delete.
import { delete_game, list_games } from "./storage.js";
import { download_pgn } from "./download.js";

export function render_games(list, status, { open, review }) {
  const games = list_games();
  status.textContent = games.length ? `${games.length} finished game${games.length > 1 ? "s" : ""} kept in this browser.` : "No finished games yet: they are kept here when they end.";
  list.replaceChildren();
  for (const entry of games) {
    const li = document.createElement("li");
    const title = document.createElement("span");
    title.className = "title";
    const when = new Date(entry.date);
    title.textContent = `${entry.white} – ${entry.black}  ${entry.result}  (${entry.termination}), ${when.toLocaleDateString()} ${when.toLocaleTimeString([], { hour: "2-digit", minute: "2-digit" })}`;
    const actions = document.createElement("span");
    actions.className = "actions";
    const button = (text, fn, label) => {
      const b = document.createElement("button");
      b.type = "button";
      b.textContent = text;
      b.setAttribute("aria-label", `${label}: ${title.textContent}`);
      b.onclick = fn;
      actions.append(b);
    };
    button("Open", () => open(entry), "open");
    button("Review", () => review(entry), "review");
    button("PGN", () => download_pgn(entry.pgn, { Date: entry.date.slice(0, 10), White: entry.white, Black: entry.black }), "download the PGN of");
    button("Delete", () => {
      delete_game(entry.id);
      render_games(list, status, { open, review });
    }, "delete");
    li.append(title, actions);
    list.append(li);
  }
}
