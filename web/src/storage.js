// What the page keeps in the browser (localStorage): the settings, the game in progress,
// and the finished games. A browser that refuses storage (private mode, quota) only loses
// the keeping, never the page.
const keys = { settings: "morvane.settings", current: "morvane.current", games: "morvane.games" };
const max_games = 200;

function read(key, fallback) {
  try {
    const text = localStorage.getItem(key);
    return text ? JSON.parse(text) : fallback;
  } catch {
    return fallback;
  }
}

function write(key, value) {
  try {
    if (value === null) localStorage.removeItem(key);
    else localStorage.setItem(key, JSON.stringify(value));
  } catch {
    // Nothing kept: the page goes on.
  }
}

export const load_settings = () => read(keys.settings, {});
export const save_settings = (settings) => write(keys.settings, settings);

export const load_current = () => read(keys.current, null);
export const save_current = (data) => write(keys.current, data);

// Finished games, newest first: { id, date, white, black, result, termination, game }.
export const list_games = () => read(keys.games, []);

export function keep_game(entry) {
  const games = list_games().filter((g) => g.id !== entry.id);
  games.unshift(entry);
  write(keys.games, games.slice(0, max_games));
}

export function delete_game(id) {
  write(keys.games, list_games().filter((g) => g.id !== id));
}
