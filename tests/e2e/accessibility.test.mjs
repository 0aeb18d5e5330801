// The page as assistive technology meets it, in Debian's Chromium against devhost: axe-core's
// WCAG 2.1 A and AA rules on every screen, error lines that are announced and name their field,
// and the layout at a larger desktop text size, where the page has fewer CSS pixels.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { violations } from './axe.mjs';
import { DEADLINE, MASTER, entry, launchBrowser, loginData, removeTemporaryFolders, screenshotPath, startDevhost } from './devhost.mjs';

const browsers = [];
async function browserWith(options) {
  const browser = await launchBrowser(options);
  browsers.push(browser);
  return browser;
}
after(async () => {
  for (const browser of browsers) await browser.close();
  removeTemporaryFolders();
});

const totp = { secret: 'JBSWY3DPEHPK3PXP', issuer: 'GitHub', account: 'octo', algorithm: 'Sha1', digits: 6, period: 30 };
const fullLogin = loginData({
  username: 'octo',
  email: 'octo@example.org',
  password: 'geheim-geheim',
  url: 'https://github.com',
  notes: 'Zweitkonto',
  custom_fields: [
    { name: 'PIN', value: '4711', hidden: true },
    { name: 'Kundennummer', value: '0815', hidden: false },
  ],
});

// One entry of each kind, a login with every field.
async function fillVault(host) {
  await host.call('save_item', { item: entry('login', 'GitHub', { login: fullLogin, totp }) });
  await host.call('save_item', { item: entry('note', 'Bank', { note: 'Schließfach 12' }) });
  await host.call('save_item', { item: entry('totp', 'Mastodon', { totp: { ...totp, issuer: 'Mastodon' } }) });
  await host.call('save_item', { item: entry('card', 'Karte', { note: 'Gültig bis 12/29' }) });
}

// Answers the named command in the page with `answer()` instead of the native side's.
async function answerInPage(page, command, answer) {
  await page.route(
    (url) => decodeURIComponent(url.pathname) === `/invoke/${command}`,
    (route) => route.fulfill({ status: 200, contentType: 'application/json', body: JSON.stringify(answer()) }),
  );
}

test('no WCAG 2.1 A or AA violation on any screen', async (t) => {
  const browser = await browserWith();
  const host = await startDevhost(t);
  const page = await browser.newPage();
  t.after(() => page.close());
  await browser.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: host.origin });
  const button = (name) => page.getByRole('button', { name, exact: true });
  const found = {};
  const audit = async (screen) => (found[screen] = await violations(page));
  const heading = (title) => page.locator('.detail h2', { hasText: title }).waitFor({ timeout: DEADLINE });

  await page.goto(host.url);
  const password = page.getByPlaceholder('Master-Passwort', { exact: true });
  await password.waitFor({ timeout: DEADLINE });
  await audit('set-up');
  await password.fill('kurz');
  await button('Vault erstellen').click();
  await page.locator('.err').waitFor({ timeout: DEADLINE });
  await audit('set-up with an error');
  await password.fill(MASTER);
  await page.getByPlaceholder('Master-Passwort wiederholen').fill(MASTER);
  await button('Vault erstellen').click();
  await page.getByText('Noch keine Einträge.').waitFor({ timeout: DEADLINE });
  await audit('main without entries');

  // The account signed in and an update pending: the header's every control.
  await fillVault(host);
  await answerInPage(page, 'sync_status', () => ({ connected: true, name: 'Ada', sub: 'ada', last_revision: 3 }));
  await answerInPage(page, 'plugin:updater|check', () => ({ rid: 7, version: '9.9.9', currentVersion: '0.2.0', body: '', date: '' }));
  await page.reload();
  await button('Trennen').waitFor({ timeout: DEADLINE });
  await button('⬆ Update').waitFor({ timeout: DEADLINE });
  await page.locator('.row').nth(3).waitFor({ timeout: DEADLINE });
  await audit('main with entries and the account controls');

  for (const title of ['GitHub', 'Bank', 'Mastodon', 'Karte']) {
    await page.locator('.row', { hasText: title }).click();
    await heading(title);
    await audit(`detail pane of ${title}`);
  }
  await page.locator('.row', { hasText: 'GitHub' }).click();
  await heading('GitHub');
  await button('Passwort zeigen').click();
  await button('PIN zeigen').click();
  await button('Passwort kopieren').click();
  await page.locator('.toast').waitFor({ timeout: DEADLINE });
  await audit('detail pane with its secrets shown and the toast');

  await button('Bearbeiten').click();
  await button('＋ Feld / versteckte Notiz').click();
  await audit('editor of a login');
  await page.getByLabel('Titel').fill('');
  await button('Speichern').click();
  await page.locator('.err').waitFor({ timeout: DEADLINE });
  await audit('editor with an error');
  for (const kind of ['＋ Login', '＋ Notiz', '＋ 2FA']) {
    await button(kind).click();
    await page.getByLabel('Titel').waitFor({ timeout: DEADLINE });
    await audit(`editor of ${kind}`);
  }

  await page.getByRole('tab', { name: '2FA', exact: true }).click();
  await page.locator('.totp-card .totp-code', { hasText: /\d{3} \d{3}/ }).first().waitFor({ timeout: DEADLINE });
  await audit('2FA tab with the editor card');
  await button('Abbrechen').click();
  await audit('2FA tab');
  await page.getByPlaceholder('Suchen …').fill('nichts dergleichen');
  await page.getByText(/^Keine 2FA-Codes/).waitFor({ timeout: DEADLINE });
  await audit('2FA tab without codes');

  await button('Sperren').click();
  await password.fill('falsch-falsch');
  await password.press('Enter');
  await page.getByText('Falsches Master-Passwort.').waitFor({ timeout: DEADLINE });
  await audit('unlock with an error');

  const failing = Object.fromEntries(Object.entries(found).filter(([, list]) => list.length > 0));
  assert.deepEqual(failing, {});
});

// The error line is announced when its text appears, and the field the text concerns is marked
// invalid and named the error line; a text that concerns no field marks none.
test('errors are announced and name the field they concern', async (t) => {
  const browser = await browserWith();
  const host = await startDevhost(t);
  const page = await browser.newPage();
  t.after(() => page.close());
  const button = (name) => page.getByRole('button', { name, exact: true });
  const password = page.getByPlaceholder('Master-Passwort', { exact: true });
  const repeat = page.getByPlaceholder('Master-Passwort wiederholen');
  const title = page.getByLabel('Titel');
  const link = page.getByLabel('otpauth-Link einfügen (optional)');

  // Which fields are marked invalid, and the text of the announced element each one names.
  const marked = () =>
    page.evaluate(() =>
      [...document.querySelectorAll('input')]
        .filter((field) => field.getAttribute('aria-invalid') === 'true')
        .map((field) => {
          const line = document.getElementById(field.getAttribute('aria-describedby') ?? '');
          const announced = line?.closest('[role="alert"], [aria-live="assertive"], [aria-live="polite"]');
          return [field.labels?.[0]?.textContent || field.placeholder, announced ? line.textContent.trim() : 'not announced'];
        }),
    );
  const cases = [
    ['a short master password', async () => { await password.fill('kurz'); await button('Vault erstellen').click(); }, [['Master-Passwort', 'Master-Passwort: mindestens 8 Zeichen.']]],
    ['a repeat that differs', async () => { await password.fill(MASTER); await repeat.fill(MASTER + '!'); await repeat.press('Enter'); }, [['Master-Passwort wiederholen', 'Die Passwörter stimmen nicht überein.']]],
    ['a new vault', async () => { await repeat.fill(MASTER); await repeat.press('Enter'); await button('＋ Login').waitFor({ timeout: DEADLINE }); }, []],
    ['a save without a title', async () => { await button('＋ Login').click(); await button('Speichern').click(); }, [['Titel', 'Bitte einen Titel angeben.']]],
    ['a link that is not one', async () => { await button('＋ 2FA').click(); await link.fill('otpauth://totp/X?secret=1'); await button('otpauth-Link übernehmen').click(); }, [['otpauth-Link einfügen (optional)', /./]]],
    ['a title typed after it', async () => { await title.fill('Etwas'); await button('Speichern').click(); }, []],
    ['a wrong master password', async () => { await button('Abbrechen').click(); await button('Sperren').click(); await password.fill('falsch-falsch'); await button('Entsperren').click(); }, [['Master-Passwort', 'Falsches Master-Passwort.']]],
  ];
  await page.goto(host.url);
  await password.waitFor({ timeout: DEADLINE });
  for (const [name, act, expected] of cases) {
    await act();
    await page.waitForFunction((n) => document.querySelectorAll('[aria-invalid="true"]').length === n, expected.length, { timeout: DEADLINE }).catch(() => {});
    const got = await marked();
    assert.equal(got.length, expected.length, `${name}: ${JSON.stringify(got)}`);
    for (const [i, [field, text]] of expected.entries()) {
      assert.equal(got[i][0], field, name);
      if (text instanceof RegExp) assert.match(got[i][1], text, name);
      else assert.equal(got[i][1], text, name);
    }
  }
});

// Every box that must stay in view, and whether it lies wholly inside the viewport.
function boxesOutside(page, selectors) {
  return page.evaluate((selectors) => {
    const outside = [];
    for (const selector of selectors) {
      const all = [...document.querySelectorAll(selector)];
      if (all.length === 0) outside.push(`${selector}: missing`);
      for (const element of all) {
        const box = element.getBoundingClientRect();
        const inside = box.left >= 0 && box.top >= 0 && box.right <= innerWidth + 0.5 && box.bottom <= innerHeight + 0.5;
        if (!inside || box.width < 1 || box.height < 1)
          outside.push(`${selector} "${element.textContent.trim().slice(0, 30)}": ${Math.round(box.left)},${Math.round(box.top)} ${Math.round(box.width)}×${Math.round(box.height)}`);
      }
    }
    if (document.documentElement.scrollWidth > innerWidth) outside.push(`page: ${document.documentElement.scrollWidth} wide`);
    return outside;
  }, selectors);
}

// The window's default size of 1040 × 720 device pixels at one and a half and at twice the text
// size: the page is zoomed by the factor, so that it lays out in fewer CSS pixels.
for (const scale of [1.5, 2]) {
  test(`at ${scale} times the text size the header wraps and nothing leaves the window`, async (t) => {
    const viewport = { width: Math.floor(1040 / scale), height: Math.floor(720 / scale) };
    const browser = await browserWith({ viewport, deviceScaleFactor: scale });
    const host = await startDevhost(t);
    await host.call('create_vault', { masterPassword: MASTER });
    await fillVault(host);
    const page = await browser.newPage();
    t.after(() => page.close());
    await page.goto(host.url);
    await page.locator('.row', { hasText: 'GitHub' }).click();
    await page.locator('.detail h2', { hasText: 'GitHub' }).waitFor({ timeout: DEADLINE });

    const header = ['.top h1', '.top [role="tab"]', '.top .search', '.top .btn'];
    assert.deepEqual(await boxesOutside(page, [...header, '.list-actions .btn', '.row:first-child', '.detail h2', '.detail-head .btn']), []);
    // The title is shown whole, not cut to an ellipsis or to nothing.
    const title = await page.locator('.detail h2').evaluate((h) => ({ shown: h.clientWidth, needs: h.scrollWidth }));
    assert.ok(title.shown > 0 && title.shown >= title.needs, JSON.stringify(title));
    const lines = await page.locator('.top > *').evaluateAll((all) => new Set(all.map((e) => Math.round(e.getBoundingClientRect().top))).size);
    assert.ok(lines > 1, 'the header wraps');
    await page.screenshot({ path: screenshotPath(`text-size-${scale}.png`) });

    await page.getByRole('tab', { name: '2FA', exact: true }).click();
    await page.locator('.totp-card').first().waitFor({ timeout: DEADLINE });
    assert.deepEqual(await boxesOutside(page, [...header, '.auth-grid-wrap .list-actions .btn']), []);

    await page.getByRole('button', { name: 'Sperren', exact: true }).click();
    await page.getByPlaceholder('Master-Passwort', { exact: true }).waitFor({ timeout: DEADLINE });
    assert.deepEqual(await boxesOutside(page, ['.auth-card h1', '.auth-card .in', '.auth-card .btn']), []);
  });
}
