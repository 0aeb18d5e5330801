// What the end-to-end tests share: Debian's Chromium, devhost on a fresh data folder, and the
// folder the screenshots go to.
import { spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { createInterface } from 'node:readline';
import assert from 'node:assert/strict';
import { fileURLToPath } from 'node:url';

const root = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
const { chromium } = createRequire(join(root, 'ui', 'package.json'))('playwright-core');
const devhostPath = process.env.QH_DEVHOST ?? join(root, 'out', 'dev', 'bin', 'devhost');

export const screenshotFolder = process.env.QH_SCREENSHOTS ?? join(root, 'out', 'e2e-screenshots');
export const WINDOW = { width: 1040, height: 720 };
export const DEADLINE = 10_000;

const temporaryFolders = [];

export function temporaryFolder(prefix) {
  const folder = mkdtempSync(join(tmpdir(), prefix));
  temporaryFolders.push(folder);
  return folder;
}

export function removeTemporaryFolders() {
  for (const folder of temporaryFolders.splice(0)) rmSync(folder, { recursive: true, force: true });
}

export function screenshotPath(name) {
  mkdirSync(screenshotFolder, { recursive: true });
  return join(screenshotFolder, name);
}

// A persistent context on a fresh profile folder: Chromium gets its own --user-data-dir. A view of
// fewer CSS pixels at a higher device scale stands for the window at a larger desktop text size.
export function launchBrowser({ viewport = WINDOW, deviceScaleFactor = 1 } = {}) {
  return chromium.launchPersistentContext(temporaryFolder('qh-chromium-'), {
    executablePath: '/usr/bin/chromium',
    headless: true,
    viewport,
    deviceScaleFactor,
    args: [
      '--no-sandbox',
      '--disable-gpu',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
      '--no-first-run',
    ],
  });
}

// Starts devhost on a fresh data folder (with `extraArgs`, such as its update flags) and resolves
// with its announced address once it is ready, and a way to call its commands directly. Without
// an --opener among the flags a sign-in fails at once instead of opening the real browser.
export async function startDevhost(t, extraArgs = [], dataDir = temporaryFolder('qh-data-')) {
  const opener = extraArgs.includes('--opener') ? [] : ['--opener', 'false'];
  const child = spawn(devhostPath, ['--data-dir', dataDir, '--port', '0', ...opener, ...extraArgs], {
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  t.after(() => child.kill('SIGTERM'));
  const ready = new Promise((resolve, reject) => {
    child.once('error', reject);
    child.once('exit', (code) => reject(new Error(`devhost exited with ${code} before it was ready`)));
    createInterface({ input: child.stdout }).once('line', (line) => resolve(JSON.parse(line)));
  });
  const timeout = new Promise((_, reject) =>
    setTimeout(() => reject(new Error('devhost did not announce itself in 10 s')), DEADLINE).unref(),
  );
  const { url, token } = await Promise.race([ready, timeout]);
  const origin = new URL(url).origin;
  const call = async (name, args = {}) => {
    const response = await fetch(`${origin}/invoke/${encodeURIComponent(name)}`, {
      method: 'POST',
      headers: { Authorization: `Bearer ${token}` },
      body: JSON.stringify(args),
    });
    const body = await response.text();
    assert.equal(response.status, 200, `${name}: ${body}`);
    return JSON.parse(body);
  };
  return { url, origin, call };
}

export const MASTER = 'korrekt-pferd-batterie';

export function entry(kind, title, fields = {}) {
  return {
    id: '',
    kind,
    title,
    favorite: false,
    folder: null,
    login: null,
    totp: null,
    note: null,
    created_at: 0,
    updated_at: 0,
    ...fields,
  };
}

export function loginData(fields = {}) {
  return { username: '', email: '', password: '', url: '', notes: '', custom_fields: [], ...fields };
}
