// Reviewed games kept in the browser (localStorage or anything with its getItem/setItem), so
// that a review outlives a reload and opens again without searching: each is the game as PGN
// with the engine's verdicts on its positions. Newest first; a game reviewed again replaces
// its older review.
const KEY = "morvane-reviews";
const MOST = 30;

export function kept_reviews(storage) {
  try {
    const list = JSON.parse(storage?.getItem(KEY) ?? "[]");
    return Array.isArray(list) ? list.filter((k) => typeof k?.pgn === "string" && Array.isArray(k.verdicts)) : [];
  } catch {
    return [];
  }
}

function save(storage, list) {
  // A full store drops the oldest reviews rather than the new one.
  for (let n = list.length; n > 0; --n) {
    try {
      storage.setItem(KEY, JSON.stringify(list.slice(0, n)));
      return list.slice(0, n);
    } catch {
      // too large: one fewer
    }
  }
  return [];
}

// review: { id (the same for the same game), name, pgn, verdicts, nodes }. Returns the list.
export function keep_review(storage, review) {
  if (!storage) return [];
  // What the view needs of a verdict, and the better line no longer than it shows.
  const verdicts = review.verdicts.map((v) => v && { wdl: v.wdl, score: v.score, best: v.best, pv: v.pv.slice(0, 8), legal: v.legal });
  const list = kept_reviews(storage).filter((k) => k.id !== review.id);
  list.unshift({ ...review, verdicts, when: new Date().toISOString() });
  return save(storage, list.slice(0, MOST));
}

export function forget_review(storage, id) {
  return save(storage, kept_reviews(storage).filter((k) => k.id !== id));
}
