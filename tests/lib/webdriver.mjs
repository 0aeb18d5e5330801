// A small client of the W3C WebDriver protocol for WebKitWebDriver, and the private X server and
// driver process it needs: just the commands the window tests use.
//
// The driver finds elements, reads them, runs scripts and takes pictures, but it cannot send input
// to this engine's GTK 4 build: its element click, element send keys and actions commands all
// answer "unsupported operation", as GTK 4 offers no way to synthesise input events inside the
// program. So a click is the element's own click(), and typing sets the field's value and fires
// the input event that a keystroke fires, both run in the page by the driver. Its screenshot
// command never answers for a view that paints without GL, as the program's does; the picture is
// taken from the X server instead, which is what the user sees.
import { execFileSync, spawn } from 'node:child_process';
import { createServer } from 'node:net';
import { fileURLToPath } from 'node:url';
import { until } from './poll.mjs';

const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf';

const privateDisplay = fileURLToPath(new URL('../private_display.sh', import.meta.url));

// Starts a private X server and resolves with its display name once it accepts clients. Real
// input needs a window manager (for the window to get the keyboard focus) and a keyboard layout
// with keys for the letters typed. The server ends when `server` is killed or this process ends.
export function startDisplay({ windowManager = false, keyboard = undefined } = {}) {
  const options = [...(windowManager ? ['--window-manager'] : []), ...(keyboard ? ['--keyboard', keyboard] : [])];
  const server = spawn(privateDisplay, options, {
    stdio: ['pipe', 'pipe', 'inherit'],
  });
  const display = new Promise((resolve, reject) => {
    let line = '';
    server.once('error', reject);
    server.once('exit', (code) => reject(new Error(`the private display ended with ${code}`)));
    server.stdout.on('data', (chunk) => {
      line += chunk;
      if (line.includes('\n')) resolve(line.trim());
    });
  });
  return { server, display };
}

function freePort() {
  return new Promise((resolve, reject) => {
    const probe = createServer();
    probe.once('error', reject);
    probe.listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

// Starts WebKitWebDriver with `env` (the program it starts inherits it) and waits until it
// answers its status request.
export async function startDriver(env) {
  const port = await freePort();
  const driver = spawn('WebKitWebDriver', [`--port=${port}`], {
    env,
    stdio: ['ignore', 'inherit', 'inherit'],
  });
  const base = `http://127.0.0.1:${port}`;
  await until('WebKitWebDriver ready', async () => {
    if (driver.exitCode !== null) throw new Error(`WebKitWebDriver exited with ${driver.exitCode}`);
    const response = await fetch(`${base}/status`);
    return (await response.json()).value?.ready;
  });
  return { driver, base };
}

async function request(base, method, path, body) {
  const response = await fetch(base + path, {
    method,
    headers: body === undefined ? {} : { 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
    // A command that hangs fails the test instead of holding it up.
    signal: AbortSignal.timeout(60_000),
  });
  const { value } = await response.json();
  if (!response.ok) {
    const error = new Error(`${method} ${path}: ${value?.error}: ${value?.message}`);
    error.code = value?.error;
    throw error;
  }
  return value;
}

// Asks the driver for a session on `binary`, started with exactly `args`.
export async function newSession(base, binary, args) {
  const value = await request(base, 'POST', '/session', {
    capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary, args } } },
  });
  return new Session(base, value.sessionId, value.capabilities);
}

export class Session {
  constructor(base, id, capabilities) {
    this.base = base;
    this.path = `/session/${id}`;
    this.capabilities = capabilities;
  }

  call(method, path, body) {
    return request(this.base, method, this.path + path, body);
  }

  // The one element that `xpath` finds, waiting for it up to `deadlineMs`.
  async find(xpath, deadlineMs = 10_000) {
    return until(
      `element ${xpath}`,
      async () => {
        const found = await this.call('POST', '/elements', { using: 'xpath', value: xpath });
        if (found.length > 1) throw new Error(`${found.length} elements match`);
        return found.length === 1 ? found[0][ELEMENT] : null;
      },
      deadlineMs,
    );
  }

  // Waits until `xpath` finds nothing.
  async gone(xpath, deadlineMs = 10_000) {
    await until(
      `no element ${xpath}`,
      async () => {
        const found = await this.call('POST', '/elements', { using: 'xpath', value: xpath });
        return found.length === 0;
      },
      deadlineMs,
    );
  }

  // Runs `script` in the page with the element that `xpath` finds as its first argument.
  async withElement(xpath, script, args = [], deadlineMs = undefined) {
    const element = await this.find(xpath, deadlineMs);
    return this.call('POST', '/execute/sync', { script, args: [{ [ELEMENT]: element }, ...args] });
  }

  async click(xpath, deadlineMs) {
    await this.withElement(xpath, 'arguments[0].click();', [], deadlineMs);
  }

  // Appends `text` to the field's value, as typing it would, and lets the page see the input.
  async type(xpath, text, deadlineMs) {
    await this.withElement(
      xpath,
      `const [field, text] = arguments;
       field.focus();
       const setter = Object.getOwnPropertyDescriptor(Object.getPrototypeOf(field), 'value').set;
       setter.call(field, field.value + text);
       field.dispatchEvent(new Event('input', { bubbles: true }));`,
      [text],
      deadlineMs,
    );
  }

  // The element's text as the page holds it. (The driver's own text command answers an empty
  // text for some of the page's rows.)
  async text(xpath, deadlineMs) {
    return this.withElement(xpath, 'return arguments[0].textContent.trim();', [], deadlineMs);
  }

  // Runs `fn` (a self-contained function, sent as its source text) in the page with `args`, and
  // resolves with what its promise resolves with; its values travel as JSON.
  async evaluate(fn, ...args) {
    const script = `const done = arguments[arguments.length - 1];
      Promise.resolve((${fn})(...[...arguments].slice(0, -1))).then(
        (value) => done(JSON.stringify({ value })),
        (error) => done(JSON.stringify({ failure: String(error?.stack ?? error) })));`;
    const answer = JSON.parse(await this.call('POST', '/execute/async', { script, args }));
    if ('failure' in answer) throw new Error(`in the page: ${answer.failure}`);
    return answer.value;
  }

  async url() {
    return this.call('GET', '/url');
  }

  async close() {
    // The driver ends the program with the session; the window it closes was never its own.
    await this.call('DELETE', '').catch(() => {});
  }
}

// The picture of the visible window titled `title` on `display`, as PNG bytes.
export function windowPicture(display, title) {
  const env = { ...process.env, DISPLAY: display };
  const window = execFileSync('xdotool', ['search', '--onlyvisible', '--name', `^${title}$`], {
    env,
    encoding: 'utf8',
  }).split('\n')[0];
  return execFileSync('import', ['-window', window, 'png:-'], { env, maxBuffer: 64 << 20 });
}

// An XPath string literal for any text (texts with both quote kinds are joined with concat()).
export function literal(text) {
  if (!text.includes("'")) return `'${text}'`;
  if (!text.includes('"')) return `"${text}"`;
  return `concat('${text.split("'").join(`', "'", '`)}')`;
}
