// The page in Debian's Chromium against devhost: the real dispatcher, state and packed page.
// Each test starts its own devhost on a free port with a fresh data folder.
//
//   node --test tests/e2e/          (QH_DEVHOST names the devhost binary; default out/dev/bin)
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { createInterface } from 'node:readline';
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { fileURLToPath } from 'node:url';

const root = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
const { chromium } = createRequire(join(root, 'ui', 'package.json'))('playwright-core');
const devhostPath = process.env.QH_DEVHOST ?? join(root, 'out', 'dev', 'bin', 'devhost');

const temporaryFolders = [];
let browser;

// A persistent context on a fresh profile folder: Chromium gets its own --user-data-dir.
before(async () => {
  const profile = mkdtempSync(join(tmpdir(), 'qh-chromium-'));
  temporaryFolders.push(profile);
  browser = await chromium.launchPersistentContext(profile, {
    executablePath: '/usr/bin/chromium',
    headless: true,
    viewport: { width: 1040, height: 720 },
    args: [
      '--no-sandbox',
      '--disable-gpu',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
      '--no-first-run',
    ],
  });
});

after(async () => {
  await browser?.close();
  for (const folder of temporaryFolders) rmSync(folder, { recursive: true, force: true });
});

// Starts devhost and resolves with its announced address once it is ready.
async function startDevhost(t) {
  const dataDir = mkdtempSync(join(tmpdir(), 'qh-data-'));
  temporaryFolders.push(dataDir);
  const child = spawn(devhostPath, ['--data-dir', dataDir, '--port', '0'], {
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  t.after(() => child.kill('SIGTERM'));
  const ready = new Promise((resolve, reject) => {
    child.once('error', reject);
    child.once('exit', (code) => reject(new Error(`devhost exited with ${code} before it was ready`)));
    createInterface({ input: child.stdout }).once('line', (line) => resolve(JSON.parse(line)));
  });
  const timeout = new Promise((_, reject) =>
    setTimeout(() => reject(new Error('devhost did not announce itself in 10 s')), 10_000).unref(),
  );
  const { url, token } = await Promise.race([ready, timeout]);
  const origin = new URL(url).origin;
  const call = async (name, args = {}) => {
    const response = await fetch(`${origin}/invoke/${encodeURIComponent(name)}`, {
      method: 'POST',
      headers: { Authorization: `Bearer ${token}` },
      body: JSON.stringify(args),
    });
    assert.equal(response.status, 200, `${name}: ${await response.text()}`);
  };
  return { url, origin, call };
}

// Opens the page and waits until the start-up check has chosen a screen.
async function startupStatus(url) {
  const page = await browser.newPage();
  try {
    await page.goto(url);
    const status = page.locator('.startup-status:not([data-screen="loading"])');
    await status.waitFor({ timeout: 10_000 });
    return {
      screen: await status.getAttribute('data-screen'),
      failed: await status.getAttribute('data-failed'),
      text: (await status.textContent()).trim(),
      error: (await page.locator('.err').allTextContents()).join(''),
      title: await page.title(),
      lang: await page.locator('html').getAttribute('lang'),
      centre: await page.evaluate(() => {
        const element = document.elementFromPoint(innerWidth / 2, innerHeight / 2);
        return element && getComputedStyle(element).backgroundColor;
      }),
    };
  } finally {
    await page.close();
  }
}

test('a fresh data folder shows that no vault exists yet', async (t) => {
  const host = await startDevhost(t);
  const status = await startupStatus(host.url);
  assert.deepEqual(
    [status.screen, status.failed, status.text, status.error],
    ['create', 'false', 'Kein Vault vorhanden', ''],
  );
  assert.equal(status.title, 'Quillhaven');
  assert.equal(status.lang, 'de');
  assert.equal(status.centre, 'rgb(0, 212, 184)');
});

test('an open vault is shown as open, a locked one as locked', async (t) => {
  const host = await startDevhost(t);
  await host.call('create_vault', { masterPassword: 'korrekt-pferd-batterie' });
  const open = await startupStatus(host.url);
  assert.deepEqual([open.screen, open.text, open.error], ['app', 'Vault entsperrt', '']);

  await host.call('lock_vault');
  const locked = await startupStatus(host.url);
  assert.deepEqual([locked.screen, locked.text, locked.error], ['unlock', 'Vault gesperrt', '']);
  assert.equal(locked.centre, 'rgb(124, 92, 255)');
});

test('a page without the right token shows the refusal as a failed start-up', async (t) => {
  const host = await startDevhost(t);
  const status = await startupStatus(`${host.origin}/#token=wrong`);
  assert.equal(status.screen, 'create');
  assert.equal(status.failed, 'true');
  assert.match(status.error, /401/);
  assert.equal(status.centre, 'rgb(255, 93, 108)');
});

test('unknown paths get the page shell', async (t) => {
  const host = await startDevhost(t);
  const shell = await (await fetch(`${host.origin}/`)).text();
  for (const path of ['/index', '/no/such/page']) {
    const response = await fetch(host.origin + path);
    assert.equal(response.status, 200, path);
    assert.equal(await response.text(), shell, path);
  }
  assert.match(shell, /<html lang="de">/);
});
