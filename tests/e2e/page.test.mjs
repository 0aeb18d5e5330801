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

test('the page shell carries its head and mounts the page beside its start-up script', async (t) => {
  const host = await startDevhost(t);
  const page = await browser.newPage();
  t.after(() => page.close());
  await page.goto(host.url);
  await page.locator('.startup-status:not([data-screen="loading"])').waitFor({ timeout: 10_000 });
  const head = await page.evaluate(() => ({
    charset: document.characterSet,
    viewport: document.querySelector('meta[name="viewport"]')?.getAttribute('content'),
    icon: document.querySelector('link[rel="icon"]')?.getAttribute('href'),
    container: document.querySelector('.gate')?.parentElement?.querySelector(':scope > script') !== null,
  }));
  assert.deepEqual(head, {
    charset: 'UTF-8',
    viewport: 'width=device-width, initial-scale=1',
    icon: '/favicon.png',
    container: true,
  });
  const icon = await fetch(`${host.origin}/favicon.png`);
  assert.equal(icon.headers.get('content-type'), 'image/png');
  assert.deepEqual([...new Uint8Array(await icon.arrayBuffer()).slice(1, 4)], [0x50, 0x4e, 0x47]);
});

// The commands the page sends, in the order it sends them, once it has shown `screen` and sent
// at least `count` of them (waiting a little longer for any that should not come).
async function commandsSent(url, screen, count) {
  const page = await browser.newPage();
  const sent = [];
  page.on('request', (request) => {
    const { pathname } = new URL(request.url());
    if (pathname.startsWith('/invoke/')) sent.push(decodeURIComponent(pathname.slice(8)));
  });
  try {
    await page.goto(url);
    await page.locator(`.startup-status[data-screen="${screen}"]`).waitFor({ timeout: 10_000 });
    for (const deadline = Date.now() + 10_000; sent.length < count && Date.now() < deadline; ) {
      await page.waitForTimeout(50);
    }
    await page.waitForTimeout(200);
    return sent;
  } finally {
    await page.close();
  }
}

test('start-up asks is_unlocked first, then loads the open vault, and refreshes its codes', async (t) => {
  const host = await startDevhost(t);
  assert.deepEqual(await commandsSent(host.url, 'create', 3), [
    'is_unlocked',
    'vault_exists',
    'plugin:updater|check',
  ]);

  await host.call('create_vault', { masterPassword: 'korrekt-pferd-batterie' });
  const totp = { secret: 'JBSWY3DPEHPK3PXP', issuer: '', account: '', algorithm: 'Sha1', digits: 6, period: 30 };
  const entry = (title, withCode) => ({
    id: '', kind: 'login', title, favorite: false, folder: null, login: null,
    totp: withCode ? totp : null, note: null, created_at: 0, updated_at: 0,
  });
  await host.call('save_item', { item: entry('Mit Code', true) });
  await host.call('save_item', { item: entry('Ohne Code', false) });

  // The start-up round, then at least one tick of the code timer.
  const sent = await commandsSent(host.url, 'app', 6);
  assert.deepEqual(sent.slice(0, 5), [
    'is_unlocked',
    'list_items',
    'totp_code',
    'sync_status',
    'plugin:updater|check',
  ]);
  assert.ok(!sent.includes('vault_exists'), sent.join(' '));
  assert.ok(sent.length >= 6, sent.join(' '));
  assert.ok(sent.slice(5).every((name) => name === 'totp_code'), sent.join(' '));
});
