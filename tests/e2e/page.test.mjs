// The page shell and the start-up round in Debian's Chromium against devhost: the real
// dispatcher, state and packed page. Each test starts its own devhost with a fresh data folder.
//
//   node --test tests/e2e/          (QH_DEVHOST names the devhost binary; default out/dev/bin)
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { DEADLINE, MASTER, entry, launchBrowser, removeTemporaryFolders, startDevhost } from './devhost.mjs';

let browser;
before(async () => (browser = await launchBrowser()));
after(async () => {
  await browser?.close();
  removeTemporaryFolders();
});

// Opens the page and waits for the gate card or the main screen.
async function firstScreen(url) {
  const page = await browser.newPage();
  try {
    await page.goto(url);
    await page.locator('.auth-card h1, .app').first().waitFor({ timeout: DEADLINE });
    return {
      heading: (await page.locator('.auth-card h1').allTextContents()).join(''),
      main: await page.locator('.app').count(),
      error: (await page.locator('.err').allTextContents()).join(''),
      title: await page.title(),
      lang: await page.locator('html').getAttribute('lang'),
    };
  } finally {
    await page.close();
  }
}

test('a fresh data folder shows the create screen, a closed vault the unlock screen', async (t) => {
  const host = await startDevhost(t);
  assert.deepEqual(await firstScreen(host.url), {
    heading: 'Vault einrichten',
    main: 0,
    error: '',
    title: 'Quillhaven',
    lang: 'de',
  });

  await host.call('create_vault', { masterPassword: MASTER });
  const open = await firstScreen(host.url);
  assert.deepEqual([open.heading, open.main], ['', 1]);

  await host.call('lock_vault');
  const locked = await firstScreen(host.url);
  assert.deepEqual([locked.heading, locked.main, locked.error], ['Entsperren', 0, '']);
});

test('a page without the right token shows the refusal on the create screen', async (t) => {
  const host = await startDevhost(t);
  const status = await firstScreen(`${host.origin}/#token=wrong`);
  assert.equal(status.heading, 'Vault einrichten');
  assert.match(status.error, /401/);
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
  await page.locator('.gate .auth-card').waitFor({ timeout: DEADLINE });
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

// The commands the page sends, in order, until it has sent `count` of them; `act` runs once the
// page has sent `actAfter` of them.
async function commandsSent(url, count, act = async () => {}, actAfter = 0) {
  const page = await browser.newPage();
  const sent = [];
  page.on('request', (request) => {
    const { pathname } = new URL(request.url());
    if (pathname.startsWith('/invoke/')) sent.push(decodeURIComponent(pathname.slice(8)));
  });
  try {
    await page.goto(url);
    const invoked = (n) => performance.getEntriesByType('resource').filter((r) => r.name.includes('/invoke/')).length >= n;
    await page.waitForFunction(invoked, actAfter, { timeout: DEADLINE });
    await act(page);
    await page.waitForFunction(invoked, count, { timeout: DEADLINE });
    return sent.slice(0, count);
  } finally {
    await page.close();
  }
}

test('start-up asks is_unlocked first, then loads the open vault; the codes on screen are refreshed', async (t) => {
  const host = await startDevhost(t);
  assert.deepEqual(await commandsSent(host.url, 3), ['is_unlocked', 'vault_exists', 'plugin:updater|check']);

  await host.call('create_vault', { masterPassword: MASTER });
  const totp = { secret: 'JBSWY3DPEHPK3PXP', issuer: '', account: '', algorithm: 'Sha1', digits: 6, period: 30 };
  await host.call('save_item', { item: entry('login', 'Mit Code', { totp }) });
  await host.call('save_item', { item: entry('login', 'Ohne Code') });

  // The start-up round on the vault tab, where no code shows; then the "2FA" tab with the one
  // card: its code at once, and one call for it at each tick of the code timer.
  const showCodes = (page) => page.getByRole('tab', { name: '2FA', exact: true }).click();
  assert.deepEqual(await commandsSent(host.url, 7, showCodes, 4), [
    'is_unlocked',
    'list_items',
    'sync_status',
    'plugin:updater|check',
    'totp_code',
    'totp_code',
    'totp_code',
  ]);
});
