// Entry texts that try to be markup, reorder text or overflow the layout, and a native side that
// rejects or never answers: the page shows the texts as text, keeps its columns, and keeps usable
// every control that no running action guards.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { DEADLINE, MASTER, entry, launchBrowser, loginData, removeTemporaryFolders, screenshotPath, startDevhost } from './devhost.mjs';

let browser;
before(async () => (browser = await launchBrowser()));
after(async () => {
  await browser?.close();
  removeTemporaryFolders();
});

const LONG = 'W'.repeat(10_000);
const HOSTILE_TITLES = [
  `<script>document.title = 'owned'</script>`,
  `<img src=x onerror="document.title = 'owned'">`,
  '\u202Eegaugnal\u202C ltr \u200F',
  LONG,
  '😀🔐 👩‍👩‍👧‍👦 Familie',
  'vor\u0000nach',
];
const totp = { secret: 'JBSWY3DPEHPK3PXP', issuer: '', account: LONG, algorithm: 'Sha1', digits: 6, period: 30 };

async function openUnlocked(t, host) {
  const page = await browser.newPage();
  t.after(() => page.close());
  await page.goto(host.url);
  const field = page.getByPlaceholder('Master-Passwort', { exact: true });
  await field.fill(MASTER);
  await field.press('Enter');
  await page.locator('.app').waitFor({ timeout: DEADLINE });
  return page;
}

// What of an element sticks out of its box or the window.
function overflow(page, selector) {
  return page.locator(selector).first().evaluate((element) => {
    const box = element.getBoundingClientRect();
    return {
      width: Math.round(box.width),
      right: Math.round(box.right),
      scrolls: element.scrollWidth > element.clientWidth,
      page: document.documentElement.scrollWidth > innerWidth,
    };
  });
}

test('hostile entry texts are shown as text and keep the layout', async (t) => {
  const host = await startDevhost(t);
  await host.call('create_vault', { masterPassword: MASTER });
  for (const title of HOSTILE_TITLES) {
    await host.call('save_item', { item: entry('login', title, { login: loginData({ username: title, notes: title }) }) });
  }
  await host.call('save_item', { item: entry('totp', LONG, { totp }) });
  await host.call('lock_vault');

  const page = await openUnlocked(t, host);
  await page.waitForFunction((n) => document.querySelectorAll('.row').length === n, HOSTILE_TITLES.length + 1, { timeout: DEADLINE });
  const shown = await page.locator('.row-title').allTextContents();
  // The direction controls show as marks of their code points.
  const marked = HOSTILE_TITLES.map((title) => title.replace(/[\u200F\u202C\u202E]/g, (c) => `<U+${c.charCodeAt(0).toString(16).toUpperCase()}>`));
  assert.deepEqual([...shown].sort(), [...marked, LONG].sort());
  assert.equal(await page.title(), 'Quillhaven');
  assert.equal(await page.locator('.app script, .app img').count(), 0);

  assert.deepEqual(await overflow(page, '.list'), { width: 320, right: 320, scrolls: false, page: false });
  for (const selector of ['.row', '.row-title']) {
    const rows = await page.locator(selector).evaluateAll((all) => all.map((e) => Math.round(e.getBoundingClientRect().right)));
    assert.ok(rows.every((right) => right <= 320), `${selector}: ${rows}`);
  }
  assert.ok((await overflow(page, '.top .btn.ghost')).right <= 1040);

  // The long entry in the detail pane wraps inside it; its buttons stay in the window.
  await page.locator('.row', { hasText: 'WWWW' }).first().click();
  await page.locator('.detail h2', { hasText: 'WWWW' }).waitFor({ timeout: DEADLINE });
  const detail = await overflow(page, '.detail');
  assert.equal(detail.scrolls, false);
  assert.equal(detail.page, false);
  for (const name of ['Bearbeiten', 'Löschen']) {
    const box = await page.getByRole('button', { name, exact: true }).boundingBox();
    assert.ok(box && box.x + box.width <= 1040 && box.y < 200, `${name}: ${JSON.stringify(box)}`);
  }
  await page.screenshot({ path: screenshotPath('hostile-vault.png') });

  // The cards keep their columns; the long title ends in an ellipsis.
  await page.getByRole('tab', { name: '2FA', exact: true }).click();
  await page.locator('.totp-card').first().waitFor({ timeout: DEADLINE });
  const card = await overflow(page, '.totp-card');
  assert.ok(card.width >= 220 && card.right <= 1040, JSON.stringify(card));
  assert.equal((await overflow(page, '.auth-grid-wrap')).scrolls, false);
  assert.equal((await overflow(page, '.totp-issuer')).scrolls, true);
  assert.equal((await overflow(page, '.totp-sub')).scrolls, true);
  const code = await page.locator('.totp-card .totp-code').boundingBox();
  assert.ok(code && code.y + code.height < 720, JSON.stringify(code));
  await page.screenshot({ path: screenshotPath('hostile-auth.png') });
});

// Holds every call of the named commands unanswered for the rest of the test.
async function neverAnswer(page, ...commands) {
  for (const command of commands) await page.route(`**/invoke/${command}`, () => {});
}

test('a native side that never answers leaves the unguarded controls usable', async (t) => {
  const host = await startDevhost(t);
  await host.call('create_vault', { masterPassword: MASTER });
  await host.call('save_item', { item: entry('login', 'GitHub', { login: loginData({ username: 'octo' }) }) });
  await host.call('lock_vault');
  const page = await openUnlocked(t, host);
  const button = (name) => page.getByRole('button', { name, exact: true });
  const tab = (name) => page.getByRole('tab', { name, exact: true });
  await neverAnswer(page, 'sync_login', 'save_item');

  // A sign-in that waits for ever guards only itself.
  await button('☁ Mit Lumetra anmelden').click();
  await button('Anmelden …').waitFor({ timeout: DEADLINE });
  assert.equal(await button('Anmelden …').isDisabled(), true);

  // A save that never returns guards only "Speichern".
  await button('＋ Login').click();
  await page.getByLabel('Titel').fill('Hängt');
  await button('Speichern').click();
  await page.waitForFunction(() => document.querySelector('.btn.primary.small')?.disabled, null, { timeout: DEADLINE });
  await button('Passwort generieren').click();
  await page.waitForFunction(() => document.querySelector('.pw-row input').value.length === 20, null, { timeout: DEADLINE });
  await button('Abbrechen').click();
  await page.locator('.row', { hasText: 'GitHub' }).click();
  await page.locator('.detail h2', { hasText: 'GitHub' }).waitFor({ timeout: DEADLINE });
  await page.getByPlaceholder('Suchen …').fill('nichts');
  await page.getByText('Noch keine Einträge.').waitFor({ timeout: DEADLINE });
  await tab('2FA').click();
  await page.getByText(/^Keine 2FA-Codes/).waitFor({ timeout: DEADLINE });

  // Locking works; the hung save still guards the unlock button, not the Enter key.
  await button('Sperren').click();
  const field = page.getByPlaceholder('Master-Passwort', { exact: true });
  await field.waitFor({ timeout: DEADLINE });
  assert.equal(await button('Entsperre …').isDisabled(), true);
  await field.fill(MASTER);
  await field.press('Enter');
  await page.locator('.app').waitFor({ timeout: DEADLINE });
  assert.equal(await button('Anmelden …').isDisabled(), true);
});

test('rejected deletes, generation and locks show nothing and change nothing', async (t) => {
  const host = await startDevhost(t);
  await host.call('create_vault', { masterPassword: MASTER });
  await host.call('save_item', { item: entry('login', 'GitHub', { login: loginData({ password: 'geheim' }) }) });
  await host.call('lock_vault');
  const page = await openUnlocked(t, host);
  const button = (name) => page.getByRole('button', { name, exact: true });
  const refused = [];
  for (const command of ['delete_item', 'generate_password', 'lock_vault']) {
    await page.route(`**/invoke/${command}`, (route) => {
      refused.push(command);
      return route.fulfill({ status: 400, body: JSON.stringify('Datei kann nicht geschrieben werden.') });
    });
  }
  page.on('dialog', (dialog) => dialog.accept());

  await page.locator('.row', { hasText: 'GitHub' }).click();
  await button('Löschen').click();
  await button('Sperren').click();
  await button('Bearbeiten').click();
  await button('Passwort generieren').click();
  await page.waitForFunction((n) => performance.getEntriesByType('resource').filter((r) => r.name.includes('/invoke/generate_password')).length >= n, 1, { timeout: DEADLINE });
  assert.deepEqual(refused, ['delete_item', 'lock_vault', 'generate_password']);
  assert.equal(await page.getByLabel('Passwort', { exact: true }).inputValue(), 'geheim');
  assert.equal(await page.locator('.err').count(), 0);
  assert.equal(await page.locator('.row').count(), 1);
  assert.equal((await host.call('list_items')).length, 1);
});

test('a long list builds only the rows in view and still reaches its last entry', async (t) => {
  const host = await startDevhost(t);
  await host.call('create_vault', { masterPassword: MASTER });
  const titles = Array.from({ length: 300 }, (_, i) => `Eintrag ${String(i).padStart(3, '0')}`);
  for (const [i, title] of titles.entries()) {
    const login = loginData({ username: i % 2 ? `nutzer${i}` : '' });
    await host.call('save_item', { item: entry('login', title, { login }) });
  }
  await host.call('lock_vault');
  const page = await openUnlocked(t, host);
  const rows = page.locator('.row');
  await rows.first().waitFor({ timeout: DEADLINE });
  const built = await rows.count();
  assert.ok(built > 10 && built < 60, `${built} rows built`);
  // Rows with and without a subtitle are of one height.
  const heights = new Set(await rows.evaluateAll((all) => all.map((row) => row.getBoundingClientRect().height)));
  assert.equal(heights.size, 1, [...heights].join(' '));

  await page.locator('.list').evaluate((list) => (list.scrollTop = list.scrollHeight));
  const last = page.locator('.row', { hasText: 'Eintrag 299' });
  await last.waitFor({ timeout: DEADLINE });
  await last.click();
  await page.locator('.detail h2', { hasText: 'Eintrag 299' }).waitFor({ timeout: DEADLINE });
  const box = await last.boundingBox();
  assert.ok(box && box.y + box.height <= 720, JSON.stringify(box));

  await page.getByPlaceholder('Suchen …').fill('eintrag 15');
  await page.waitForFunction(() => document.querySelectorAll('.row').length === 10, null, { timeout: DEADLINE });
  assert.equal(await page.locator('.row.sel').count(), 0);
});

test('many code cards: only the rows of cards in view are built, and the last one is reached', async (t) => {
  const host = await startDevhost(t);
  await host.call('create_vault', { masterPassword: MASTER });
  const count = 150;
  for (let i = 0; i < count; i++) {
    const account = i % 2 ? `konto${i}` : '';
    const totp = { secret: 'JBSWY3DPEHPK3PXP', issuer: '', account, algorithm: 'Sha1', digits: 6, period: 30 };
    await host.call('save_item', { item: entry('totp', `Code ${String(i).padStart(3, '0')}`, { totp }) });
  }
  await host.call('lock_vault');
  const page = await openUnlocked(t, host);
  await page.getByRole('tab', { name: '2FA', exact: true }).click();
  const cards = page.locator('.totp-card');
  await cards.first().waitFor({ timeout: DEADLINE });
  const built = await cards.count();
  assert.ok(built > 8 && built < count, `${built} cards built`);
  // Cards with and without a subtitle are of one height.
  const heights = new Set(await cards.evaluateAll((all) => all.map((card) => card.getBoundingClientRect().height)));
  assert.equal(heights.size, 1, [...heights].join(' '));

  await page.locator('.auth-grid-wrap').evaluate((wrap) => (wrap.scrollTop = wrap.scrollHeight));
  const last = page.locator('.totp-card', { hasText: `Code ${count - 1}` });
  await last.waitFor({ timeout: DEADLINE });
  await page.waitForFunction(
    (title) => [...document.querySelectorAll('.totp-card')].some((card) => card.textContent.includes(title) && /\d{3} \d{3}/.test(card.textContent)),
    `Code ${count - 1}`,
    { timeout: DEADLINE },
  );
  const box = await last.boundingBox();
  assert.ok(box && box.y + box.height <= 720, JSON.stringify(box));

  await page.getByPlaceholder('Suchen …').fill('code 14');
  await page.waitForFunction(() => document.querySelectorAll('.totp-card').length === 10, null, { timeout: DEADLINE });
});
