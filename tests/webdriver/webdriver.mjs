// A small client of the W3C WebDriver protocol for WebKitWebDriver, and the private X server and
// driver process it needs: just the commands the window tests use.
import { spawn } from 'node:child_process';
import { createServer } from 'node:net';

const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf';

// Starts a private Xvfb and resolves with its display name once it accepts clients.
export function startXvfb() {
  const server = spawn('Xvfb', ['-displayfd', '3', '-nolisten', 'tcp', '-screen', '0', '1280x800x24'], {
    stdio: ['ignore', 'ignore', 'ignore', 'pipe'],
  });
  const display = new Promise((resolve, reject) => {
    let number = '';
    server.once('error', reject);
    server.once('exit', (code) => reject(new Error(`Xvfb exited with ${code}`)));
    server.stdio[3].on('data', (chunk) => {
      number += chunk;
      if (number.includes('\n')) resolve(`:${number.trim()}`);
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

async function until(what, deadlineMs, probe) {
  const deadline = Date.now() + deadlineMs;
  let last;
  while (Date.now() < deadline) {
    try {
      const value = await probe();
      if (value) return value;
    } catch (error) {
      last = error;
    }
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  throw new Error(`${what} not within ${deadlineMs} ms${last ? `: ${last.message}` : ''}`);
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
  await until('WebKitWebDriver ready', 10_000, async () => {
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
    return until(`element ${xpath}`, deadlineMs, async () => {
      const found = await this.call('POST', '/elements', { using: 'xpath', value: xpath });
      if (found.length > 1) throw new Error(`${found.length} elements match`);
      return found.length === 1 ? found[0][ELEMENT] : null;
    });
  }

  // Waits until `xpath` finds nothing.
  async gone(xpath, deadlineMs = 10_000) {
    await until(`no element ${xpath}`, deadlineMs, async () => {
      const found = await this.call('POST', '/elements', { using: 'xpath', value: xpath });
      return found.length === 0;
    });
  }

  async click(xpath) {
    await this.call('POST', `/element/${await this.find(xpath)}/click`, {});
  }

  async type(xpath, text) {
    await this.call('POST', `/element/${await this.find(xpath)}/value`, { text });
  }

  async text(xpath) {
    return this.call('GET', `/element/${await this.find(xpath)}/text`);
  }

  async url() {
    return this.call('GET', '/url');
  }

  // The window's picture as PNG bytes.
  async screenshot() {
    return Buffer.from(await this.call('GET', '/screenshot'), 'base64');
  }

  async close() {
    // The driver ends the program with the session; the window it closes was never its own.
    await this.call('DELETE', '').catch(() => {});
  }
}

// An XPath string literal for any text (texts with both quote kinds are joined with concat()).
export function literal(text) {
  if (!text.includes("'")) return `'${text}'`;
  if (!text.includes('"')) return `"${text}"`;
  return `concat('${text.split("'").join(`', "'", '`)}')`;
}
