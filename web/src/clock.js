// Chess clocks: each side's time left, the running side's measured from when its turn
// began. Time is read through now(), so the page keeps running clocks across a reload
// and the rules can be checked without waiting.
export const TIME_CONTROLS = [
  { id: "none", label: "no clock" },
  { id: "3+2", base_ms: 180000, inc_ms: 2000 },
  { id: "5+3", base_ms: 300000, inc_ms: 3000 },
  { id: "10+5", base_ms: 600000, inc_ms: 5000 },
  { id: "15+10", base_ms: 900000, inc_ms: 10000 },
];

export function time_control(id) {
  return TIME_CONTROLS.find((t) => t.id === id) ?? TIME_CONTROLS[0];
}

// A clock for a time control; null for none.
export function new_clock(id) {
  const tc = time_control(id);
  if (!tc.base_ms) return null;
  return { id: tc.id, inc_ms: tc.inc_ms, left: { w: tc.base_ms, b: tc.base_ms }, running: null, since: 0 };
}

// The time a side has left at a moment.
export function time_left(clock, side, now = Date.now()) {
  const used = clock.running === side ? now - clock.since : 0;
  return clock.left[side] - used;
}

// Starts a side's time (the side to move).
export function start(clock, side, now = Date.now()) {
  clock.running = side;
  clock.since = now;
}

// Ends the running side's turn after its move: its time used is taken off, its increment added.
export function press(clock, now = Date.now()) {
  const side = clock.running;
  if (!side) return;
  clock.left[side] = time_left(clock, side, now) + clock.inc_ms;
  clock.running = null;
}

export function pause(clock, now = Date.now()) {
  const side = clock.running;
  if (!side) return;
  clock.left[side] = time_left(clock, side, now);
  clock.running = null;
}

// The side whose flag has fallen, or null.
export function flagged(clock, now = Date.now()) {
  for (const side of ["w", "b"]) if (time_left(clock, side, now) <= 0) return side;
  return null;
}

// "4:59", "0:09.4" under ten seconds, "1:02:03" from an hour.
export function clock_text(ms) {
  const t = Math.max(0, ms);
  if (t < 10000) return `0:0${Math.floor(t / 1000)}.${Math.floor((t % 1000) / 100)}`;
  const s = Math.ceil(t / 1000);
  const h = Math.floor(s / 3600);
  const m = Math.floor((s % 3600) / 60);
  const ss = String(s % 60).padStart(2, "0");
  return h ? `${h}:${String(m).padStart(2, "0")}:${ss}` : `${m}:${ss}`;
}
