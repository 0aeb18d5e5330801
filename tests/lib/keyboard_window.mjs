// The program's real window worked with the keyboard alone and no WebDriver session attached
// (a driver's session keeps the page focused, which hides where the keyboard's focus really
// goes). What the page shows is told apart by the window's pictures on the X server.
import { spawn, execFileSync } from 'node:child_process';
import { until } from './poll.mjs';
import { program, sameScreen, windowPixels } from './window_steps.mjs';

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// A caret's blink changes a few dozen pixels; a focus ring or an edited field far more.
const SAME_PICTURE_LIMIT = 120;

export function differingPixels(a, b) {
  if (a.length !== b.length) return Infinity;
  let differing = 0;
  for (let i = 0; i < a.length; i += 3) {
    if (a[i] !== b[i] || a[i + 1] !== b[i + 1] || a[i + 2] !== b[i + 2]) differing++;
  }
  return differing;
}

// How many colours a picture has: the page's brand alone on its background, as it shows while
// loading, has a few hundred; a screen with a card or lists about a thousand and more.
export function colours(picture) {
  const seen = new Set();
  for (let i = 0; i < picture.length; i += 3) seen.add((picture[i] << 16) | (picture[i + 1] << 8) | picture[i + 2]);
  return seen.size;
}

export const samePicture = (a, b) => differingPixels(a, b) < SAME_PICTURE_LIMIT;

export class KeyboardWindow {
  // Starts the program on `display` with its data in `data`; `env` adds to its environment.
  static async start(t, { display, data }, env = {}) {
    const child = spawn(program, [], {
      env: { ...process.env, DISPLAY: display, XDG_DATA_HOME: data, ...env },
      stdio: ['ignore', 'ignore', 'inherit'],
    });
    const window = new KeyboardWindow(display, child);
    t.after(() => window.stop());
    window.id = await until('the program window', () => window.visibleWindow(), 60_000);
    window.xdotool('windowactivate', '--sync', window.id);
    return window;
  }

  constructor(display, child) {
    this.display = display;
    this.child = child;
    this.env = { ...process.env, DISPLAY: display };
    this.id = undefined;
  }

  xdotool(...args) {
    return execFileSync('xdotool', args.map(String), { env: this.env, encoding: 'utf8' });
  }

  visibleWindow() {
    if (this.ended()) throw new Error(`the program ended (${this.child.exitCode ?? this.child.signalCode})`);
    try {
      return this.xdotool('search', '--onlyvisible', '--name', '^Quillhaven$').split('\n')[0];
    } catch {
      return undefined; // nothing found yet
    }
  }

  ended() {
    return this.child.exitCode !== null || this.child.signalCode !== null;
  }

  async stop() {
    if (this.ended()) return;
    const ended = new Promise((resolve) => this.child.once('exit', resolve));
    this.child.kill('SIGTERM');
    await ended;
  }

  // Presses and releases the keys named (X keysym names, "shift+Tab" for chords).
  key(...names) {
    this.xdotool('key', '--delay', 60, ...names);
  }

  type(text) {
    this.xdotool('type', '--delay', 100, '--', text);
  }

  // A click where the page shows nothing to act on: no control keeps the focus.
  clickBackground(x, y) {
    this.xdotool('mousemove', '--window', this.id, x, y, 'click', 1);
  }

  // The window's picture once it has stopped changing (but for a caret's blink).
  async picture(deadlineMs = 20_000) {
    let previous = windowPixels(this.display);
    const deadline = Date.now() + deadlineMs;
    for (;;) {
      await sleep(150);
      const current = windowPixels(this.display);
      if (samePicture(previous, current)) return current;
      if (Date.now() > deadline) throw new Error('the window never stopped changing');
      previous = current;
    }
  }

  // The settled picture of the first screen the page shows once it has its start-up answers.
  async firstScreen() {
    await until('a screen of the page', () => colours(windowPixels(this.display)) > 600, 60_000, 200);
    return this.picture();
  }

  // Waits until the window shows another screen than `before` (more than a label or a focus
  // ring changed), and returns it settled.
  async changedFrom(before, what, deadlineMs = 60_000) {
    await until(what, () => !sameScreen(before, windowPixels(this.display)), deadlineMs, 150);
    return this.picture();
  }

  // Presses `key`, which must change what the window shows from `before`, and returns the
  // settled picture after it; the picture as it is when nothing changed within a few seconds.
  async press(key, before) {
    this.key(key);
    await until('a change', () => !samePicture(before, windowPixels(this.display)), 4_000, 100).catch(
      () => {},
    );
    return this.picture();
  }
}
