// The page from the keyboard alone, in Debian's Chromium against devhost: after every action the
// focus is where the user goes on, the tab list answers its keys, the detail pane's code copies
// on Enter and Space, and every control is named by what it acts on.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { DEADLINE, MASTER, entry, launchBrowser, loginData, removeTemporaryFolders, startDevhost } from './devhost.mjs';

let browser;
before(async () => (browser = await launchBrowser()));
after(async () => {
  await browser?.close();
  removeTemporaryFolders();
});

const SECRET = 'JBSWY3DPEHPK3PXP';
const LINK = `otpauth://totp/ACME:ada?secret=${SECRET}&issuer=ACME`;

function describeFocus(page) {
  return page.evaluate(() => {
    const e = document.activeElement;
    if (!e || e === document.body) return 'the body';
    return `${e.tagName.toLowerCase()} "${e.getAttribute('aria-label') ?? e.getAttribute('placeholder') ?? e.textContent.trim().slice(0, 40)}"`;
  });
}

// Waits until `locator` has the focus; fails with what has it instead.
async function expectFocus(page, locator, step) {
  const deadline = Date.now() + DEADLINE;
  for (;;) {
    if ((await locator.count()) === 1 && (await locator.evaluate((e) => e === document.activeElement))) return;
    if (Date.now() > deadline) assert.fail(`${step}: the focus is on ${await describeFocus(page)}`);
    await new Promise((done) => setTimeout(done, 50));
  }
}

// Answers the named command in the page instead of the native side.
async function answerInPage(page, command, answer) {
  await page.route(
    (url) => decodeURIComponent(url.pathname) === `/invoke/${command}`,
    (route) => route.fulfill({ status: 200, contentType: 'application/json', body: JSON.stringify(answer()) }),
  );
}

test('after each action the focus is where the user goes on', async (t) => {
  const host = await startDevhost(t);
  const page = await browser.newPage();
  t.after(() => page.close());
  const button = (name) => page.getByRole('button', { name, exact: true });
  const press = (name, key = 'Enter') => button(name).press(key);
  const password = page.getByPlaceholder('Master-Passwort', { exact: true });
  const search = page.getByPlaceholder('Suchen …');
  const title = page.getByLabel('Titel');
  const heading = (text) => page.locator('.detail h2', { hasText: text });
  const row = (text) => page.locator('.row', { hasText: text });
  page.on('dialog', (dialog) => dialog.accept());

  // The account service as the page sees it, once the first sign-in has failed for real.
  let connected = false;
  const signInWorks = async () => {
    await answerInPage(page, 'sync_login', () => ((connected = true), { sub: 'ada', name: 'Ada' }));
    await answerInPage(page, 'sync_status', () => ({ connected, name: connected ? 'Ada' : '', sub: '', last_revision: 0 }));
    await answerInPage(page, 'sync_now', () => ({ item_count: 1, revision: 2 }));
    await answerInPage(page, 'sync_logout', () => ((connected = false), null));
  };

  // Each step runs after the one before it: [what the user does, where the focus must be then].
  const steps = [
    ['"Vault erstellen"', async () => { await password.fill(MASTER); await page.getByPlaceholder('Master-Passwort wiederholen').fill(MASTER); await press('Vault erstellen'); }, search],
    ['"＋ Login"', () => press('＋ Login'), title],
    ['Escape in a new entry', () => title.press('Escape'), button('＋ Login')],
    ['"Speichern" without a title', async () => { await press('＋ Login'); await press('Speichern'); }, title],
    ['"Speichern"', async () => { await title.fill('GitHub'); await page.getByLabel('Benutzername').fill('octo'); await press('Speichern'); }, heading('GitHub')],
    ['"Bearbeiten"', () => press('Bearbeiten'), title],
    ['"Abbrechen"', () => press('Abbrechen'), button('Bearbeiten')],
    ['Escape in an edit', async () => { await press('Bearbeiten'); await page.getByLabel('Benutzername').press('Escape'); }, button('Bearbeiten')],
    ['"Hinzufügen" of the code section', async () => { await press('Bearbeiten'); await press('2FA hinzufügen'); }, page.getByLabel('otpauth-Link einfügen (optional)')],
    ['"Entfernen" of the code section', () => press('2FA entfernen'), button('2FA hinzufügen')],
    ['"＋ Feld / versteckte Notiz"', () => press('＋ Feld / versteckte Notiz'), page.getByLabel('Bezeichnung')],
    ['"✕" of the only field', () => press('Feld 1 entfernen'), button('＋ Feld / versteckte Notiz')],
    ['"＋ Notiz" and "Speichern"', async () => { await press('Abbrechen'); await press('＋ Notiz'); await title.fill('Bank'); await press('Speichern'); }, heading('Bank')],
    ['a delete', () => press('Löschen'), row('GitHub')],
    ['a failed sign-in', () => press('☁ Mit Lumetra anmelden'), button('☁ Mit Lumetra anmelden')],
    ['a sign-in', async () => { await signInWorks(); await press('☁ Mit Lumetra anmelden'); }, button('⟳ Sync')],
    ['"⟳ Sync"', () => press('⟳ Sync'), button('⟳ Sync')],
    ['"Trennen"', () => press('Trennen'), button('☁ Mit Lumetra anmelden')],
    ['"＋ 2FA hinzufügen"', async () => { await page.getByRole('tab', { name: '2FA' }).click(); await press('＋ 2FA hinzufügen'); }, title],
    ['Escape on the code tab', () => title.press('Escape'), button('＋ 2FA hinzufügen')],
    ['a link that is refused', async () => { await press('＋ 2FA hinzufügen'); await page.getByLabel('otpauth-Link einfügen (optional)').fill('otpauth://totp/X?secret=1'); await press('otpauth-Link übernehmen'); }, page.getByLabel('otpauth-Link einfügen (optional)')],
    ['"Speichern" on the code tab', async () => { await page.getByLabel('otpauth-Link einfügen (optional)').fill(LINK); await press('otpauth-Link übernehmen'); await page.getByLabel('Secret (Base32)').waitFor({ timeout: DEADLINE }); await page.waitForFunction(() => document.querySelector('.toast')); await press('Speichern'); }, page.locator('.totp-card', { hasText: 'ACME' })],
    ['"Sperren"', () => press('Sperren'), password],
    ['"Entsperren" with a wrong password', async () => { await password.fill('falsch-falsch'); await press('Entsperren'); }, password],
    ['"Entsperren"', async () => { await password.fill(MASTER); await press('Entsperren'); }, search],
  ];
  await page.goto(host.url);
  await password.waitFor({ timeout: DEADLINE });
  for (const [step, act, target] of steps) {
    await act();
    await expectFocus(page, target, step);
  }
});

test('the tabs are a tab list: the arrow keys, Home and End move the selection and the focus', async (t) => {
  const host = await startDevhost(t);
  await host.call('create_vault', { masterPassword: MASTER });
  const page = await browser.newPage();
  t.after(() => page.close());
  await page.goto(host.url);
  const tab = (name) => page.getByRole('tab', { name, exact: true });
  await tab('Tresor').waitFor({ timeout: DEADLINE });
  const state = () =>
    page.evaluate(() => {
      const tabs = [...document.querySelectorAll('[role="tablist"] [role="tab"]')];
      const panel = document.querySelector('[role="tabpanel"]');
      return {
        selected: tabs.filter((t) => t.getAttribute('aria-selected') === 'true').map((t) => t.textContent.trim()),
        inTabOrder: tabs.filter((t) => t.tabIndex === 0).map((t) => t.textContent.trim()),
        focused: document.activeElement?.textContent.trim(),
        panelLabel: document.getElementById(panel?.getAttribute('aria-labelledby'))?.textContent.trim(),
      };
    });
  const expected = (name) => ({ selected: [name], inTabOrder: [name], focused: name, panelLabel: name });
  await tab('Tresor').focus();
  for (const [key, now] of [
    ['ArrowRight', '2FA'],
    ['ArrowRight', 'Tresor'],
    ['ArrowLeft', '2FA'],
    ['Home', 'Tresor'],
    ['End', '2FA'],
    ['ArrowDown', '2FA'],
  ]) {
    await page.keyboard.press(key);
    assert.deepEqual(await state(), expected(now), key);
  }
  // Tab leaves the list for the next control: only the selected tab is in the Tab order.
  await page.keyboard.press('Tab');
  assert.equal(await page.evaluate(() => document.activeElement?.getAttribute('placeholder')), 'Suchen …');
});

test('the detail pane names each control by what it acts on, and its code copies on Enter and Space', async (t) => {
  const host = await startDevhost(t);
  await browser.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: host.origin });
  await host.call('create_vault', { masterPassword: MASTER });
  const login = loginData({
    username: 'octo',
    email: 'octo@example.org',
    password: 'geheim-99',
    custom_fields: [{ name: 'PIN', value: '4711', hidden: true }, { name: '', value: 'frei', hidden: false }],
  });
  const totp = { secret: SECRET, issuer: 'GitHub', account: 'octo', algorithm: 'Sha1', digits: 6, period: 30 };
  await host.call('save_item', { item: entry('login', 'GitHub', { login, totp }) });
  const page = await browser.newPage();
  t.after(() => page.close());
  await page.goto(host.url);
  await page.locator('.row', { hasText: 'GitHub' }).click();
  await page.locator('.detail h2', { hasText: 'GitHub' }).waitFor({ timeout: DEADLINE });
  const button = (name) => page.getByRole('button', { name, exact: true });
  const clipboard = () => page.evaluate(() => navigator.clipboard.readText());
  const toast = page.locator('.toast[role="status"]');

  // [the control's name, what reaches the clipboard, the toast]
  for (const [name, copied, message] of [
    ['Benutzername kopieren', 'octo', 'Benutzername kopiert'],
    ['E-Mail kopieren', 'octo@example.org', 'E-Mail kopiert'],
    ['Passwort kopieren', 'geheim-99', 'Passwort kopiert'],
    ['PIN kopieren', '4711', 'Kopiert'],
    ['Feld 2 kopieren', 'frei', 'Kopiert'],
  ]) {
    // A toast set while another shows goes with the other's time.
    await toast.waitFor({ state: 'detached', timeout: DEADLINE });
    await page.evaluate(() => navigator.clipboard.writeText(''));
    await button(name).press('Enter');
    await toast.filter({ hasText: message }).waitFor({ timeout: DEADLINE });
    assert.equal(await clipboard(), copied, name);
    assert.equal((await button(name).textContent()).trim(), 'Kopieren', name);
  }
  // [the control's name, the password or field value shown after a press, its name then]
  const value = (label) => page.locator('.detail .field', { has: page.getByText(label, { exact: true }) }).locator('.val > span').first();
  for (const [name, label, shown, then] of [
    ['Passwort zeigen', 'Passwort', 'geheim-99', 'Passwort verbergen'],
    ['PIN zeigen', 'PIN 🔒', '4711', 'PIN verbergen'],
  ]) {
    await button(name).press('Enter');
    await button(then).waitFor({ timeout: DEADLINE });
    assert.equal((await value(label).textContent()).trim(), shown, name);
  }
  // Labels and values are tied: each value lies in a group named by its label.
  const groups = await page.locator('.detail [role="group"]').evaluateAll((all) =>
    all.map((g) => document.getElementById(g.getAttribute('aria-labelledby'))?.textContent.trim()),
  );
  assert.deepEqual(groups, ['Benutzername', 'E-Mail', 'Passwort', 'PIN 🔒', 'Feld', '2FA-Code (TOTP)']);

  // The code: named by its digits and what a press does, described by the seconds left, and in
  // no live region, so that the seconds are read when asked for and never announced.
  const code = page.getByRole('button', { name: /^Code \d{3} \d{3} kopieren$/ });
  await code.waitFor({ timeout: DEADLINE });
  const read = await code.evaluate((e) => ({
    description: document.getElementById(e.getAttribute('aria-describedby'))?.textContent,
    live: e.closest('[aria-live], [role="status"], [role="alert"], [role="timer"]') !== null,
  }));
  assert.match(read.description, /^noch \d+ Sekunden?$/);
  assert.equal(read.live, false);
  const shownCode = async () => (await code.textContent()).trim().replace(' ', '');
  for (const key of ['Enter', ' ']) {
    await toast.waitFor({ state: 'detached', timeout: DEADLINE });
    await page.evaluate(() => navigator.clipboard.writeText(''));
    const before = await shownCode();
    await code.press(key);
    await toast.filter({ hasText: 'Code kopiert' }).waitFor({ timeout: DEADLINE });
    // The code shown when the key went down, or the next one when a period ended meanwhile.
    const copied = await clipboard();
    assert.ok([before, await shownCode()].includes(copied), `${key}: ${copied}`);
  }

  // The 2FA card is read as its title, account and code, and described by the seconds left.
  await page.getByRole('tab', { name: '2FA', exact: true }).click();
  const card = page.locator('.totp-card', { hasText: 'GitHub' });
  await card.locator('.totp-code', { hasText: /\d{3} \d{3}/ }).waitFor({ timeout: DEADLINE });
  const cardRead = await card.evaluate((e) => document.getElementById(e.getAttribute('aria-describedby'))?.textContent);
  assert.match(cardRead, /^Code kopieren, noch \d+ Sekunden?$/);
  await page.getByRole('button', { name: /^GitHub octo \d{3} \d{3}$/ }).waitFor({ timeout: DEADLINE });
});

test('the main screen has one level-1 heading and the editor says what it edits', async (t) => {
  const host = await startDevhost(t);
  await host.call('create_vault', { masterPassword: MASTER });
  await host.call('save_item', { item: entry('note', 'Bank', { note: 'x' }) });
  const page = await browser.newPage();
  t.after(() => page.close());
  await page.goto(host.url);
  const button = (name) => page.getByRole('button', { name, exact: true });
  await page.getByRole('heading', { level: 1, name: 'Quillhaven' }).waitFor({ timeout: DEADLINE });
  assert.equal(await page.getByRole('heading', { level: 1 }).count(), 1);
  for (const [open, name, shown] of [
    [() => button('＋ Login').click(), 'Neu (Login)', 'Neu'],
    [() => button('＋ 2FA').click(), 'Neu (2FA)', 'Neu'],
    [() => button('＋ Notiz').click(), 'Neu (Notiz)', 'Neu'],
    [async () => { await page.locator('.row', { hasText: 'Bank' }).click(); await button('Bearbeiten').click(); }, 'Bearbeiten (Bank)', 'Bearbeiten'],
  ]) {
    await open();
    const heading = page.getByRole('heading', { level: 2, name, exact: true });
    await heading.waitFor({ timeout: DEADLINE });
    const visible = await heading.evaluate((h) => {
      const copy = h.cloneNode(true);
      copy.querySelectorAll('.visually-hidden').forEach((hidden) => hidden.remove());
      return copy.textContent.trim();
    });
    assert.equal(visible, shown, name);
  }
});
