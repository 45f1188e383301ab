// Short tones made with WebAudio, so the page ships no sound files: a move, a capture, a
// check, the game's end.
let context = null;
let enabled = true;

export function set_sounds(on) {
  enabled = on;
}

const shapes = {
  move: [[520, 0, 0.06]],
  capture: [[300, 0, 0.05], [220, 0.05, 0.07]],
  check: [[880, 0, 0.07], [660, 0.08, 0.09]],
  end: [[523, 0, 0.12], [659, 0.12, 0.12], [784, 0.24, 0.25]],
};

export function play_sound(kind) {
  if (!enabled || !shapes[kind]) return;
  try {
    context ??= new AudioContext();
    if (context.state === "suspended") context.resume();
    const t0 = context.currentTime;
    for (const [frequency, at, length] of shapes[kind]) {
      const osc = context.createOscillator();
      const gain = context.createGain();
      osc.type = kind === "capture" ? "square" : "sine";
      osc.frequency.value = frequency;
      gain.gain.setValueAtTime(0.0001, t0 + at);
      gain.gain.exponentialRampToValueAtTime(0.15, t0 + at + 0.01);
      gain.gain.exponentialRampToValueAtTime(0.0001, t0 + at + length);
      osc.connect(gain).connect(context.destination);
      osc.start(t0 + at);
      osc.stop(t0 + at + length + 0.02);
    }
  } catch {
    // No audio here: silence.
  }
}

// The sound for a move node: check before capture before a plain move.
export function move_sound(node) {
  if (!node?.move) return;
  play_sound(node.move.check ? "check" : node.move.captured ? "capture" : "move");
}
