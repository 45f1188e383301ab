// Saves a text as a .pgn file through the browser's download.
export function download_pgn(text, headers = {}) {
  const part = (s) => String(s ?? "").replace(/\W+/g, "");
  const name = `morvane-${part(headers.Date) || "game"}-${part(headers.White)}-${part(headers.Black)}.pgn`;
  const a = document.createElement("a");
  a.href = URL.createObjectURL(new Blob([text], { type: "application/x-chess-pgn" }));
  a.download = name;
  document.body.append(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(a.href), 1000);
}
