// Real input for the program's window: the X server's own pointer and keyboard, moved with xdotool
// as a person moves them, at the places the page reports through WebDriver (which can read the
// page but cannot send input to it). Needs a window manager on the display, or the window never
// gets the keyboard focus.
import { execFileSync } from 'node:child_process';
import { until } from './poll.mjs';

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

export class RealInput {
  // `session` drives the program whose visible window is titled `title` on `display`.
  static async attach(session, display, title = 'Quillhaven') {
    const input = new RealInput(session, display);
    input.window = await until(`a visible window titled ${title}`, () => input.windowsNamed(title)[0], 30_000);
    input.xdotool('windowactivate', '--sync', input.window);
    await input.calibrate();
    return input;
  }

  constructor(session, display) {
    this.session = session;
    this.env = { ...process.env, DISPLAY: display };
    this.window = undefined;
    // Where the page's viewport starts inside the window.
    this.origin = { x: 0, y: 0 };
  }

  xdotool(...args) {
    return execFileSync('xdotool', args.map(String), { env: this.env, encoding: 'utf8' });
  }

  // The visible windows whose whole title is `title`, as X window ids.
  windowsNamed(title) {
    try {
      return this.xdotool('search', '--onlyvisible', '--name', `^${title}$`).split('\n').filter(Boolean);
    } catch {
      return []; // xdotool search exits 1 when it finds nothing
    }
  }

  // The visible windows of the program that owns the window taken (its dialogs too, titled or
  // not), as X window ids.
  programWindows() {
    const pid = this.xdotool('getwindowpid', this.window).trim();
    try {
      return this.xdotool('search', '--onlyvisible', '--pid', pid).split('\n').filter(Boolean);
    } catch {
      return [];
    }
  }

  // The window's place on the screen and its size, as the window manager set them.
  geometry() {
    const shell = this.xdotool('getwindowgeometry', '--shell', this.window);
    const pairs = shell.trim().split('\n').map((line) => line.split('='));
    return Object.fromEntries(pairs.map(([name, value]) => [name, Number(value)]));
  }

  // The web view need not fill the window from its corner: the pointer is moved to a known place
  // in the window and the page says where it saw it.
  async calibrate() {
    await this.session.call('POST', '/execute/sync', {
      script: `window.__qhPointer = null;
               addEventListener('mousemove', (e) => { window.__qhPointer = [e.clientX, e.clientY]; }, true);`,
      args: [],
    });
    const { WIDTH, HEIGHT } = this.geometry();
    const at = { x: Math.round(WIDTH / 2), y: Math.round(HEIGHT / 2) };
    for (let attempt = 0; attempt < 50; attempt++) {
      // A move to where the pointer already is sends no event: nudge it first.
      this.xdotool('mousemove', '--window', this.window, at.x + 1, at.y + 1);
      this.xdotool('mousemove', '--window', this.window, at.x, at.y);
      await sleep(100);
      const seen = await this.session.call('POST', '/execute/sync', {
        script: 'return window.__qhPointer;',
        args: [],
      });
      if (seen) {
        this.origin = { x: at.x - seen[0], y: at.y - seen[1] };
        return;
      }
    }
    throw new Error('the page never saw the pointer move');
  }

  // The middle of the element that `xpath` finds, in the window's coordinates, scrolled into view.
  async centreOf(xpath) {
    const [x, y] = await this.session.withElement(
      xpath,
      `const element = arguments[0];
       element.scrollIntoView({ block: 'nearest', inline: 'nearest' });
       const r = element.getBoundingClientRect();
       return [r.left + r.width / 2, r.top + r.height / 2];`,
    );
    return { x: Math.round(this.origin.x + x), y: Math.round(this.origin.y + y) };
  }

  async moveTo(xpath) {
    const { x, y } = await this.centreOf(xpath);
    this.xdotool('mousemove', '--window', this.window, x, y);
  }

  async click(xpath) {
    await this.moveTo(xpath);
    this.xdotool('click', '1');
  }

  // Types `text` key by key, `delayMs` apart (a person's pace by default), into whatever has the
  // focus.
  type(text, delayMs = 120) {
    this.xdotool('type', '--delay', delayMs, '--', text);
  }

  // Presses and releases the keys named (X keysym names, "ctrl+a" for chords).
  key(...names) {
    this.xdotool('key', '--delay', 40, ...names);
  }

  // Puts `text` on the clipboard, as copying it in another program would (xclip serves it from
  // the background until another program takes the clipboard or the display ends).
  copyToClipboard(text) {
    execFileSync('xclip', ['-selection', 'clipboard', '-i'], { env: this.env, input: text, stdio: ['pipe', 'ignore', 'ignore'] });
  }

  // The text the clipboard holds now.
  clipboard() {
    return execFileSync('xclip', ['-o', '-selection', 'clipboard'], { env: this.env, encoding: 'utf8' });
  }
}
