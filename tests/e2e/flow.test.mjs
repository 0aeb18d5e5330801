// A user's whole way through the page in Debian's Chromium against devhost with a fresh data
// folder, driving the real native side; it writes screenshots of the main views at the window's
// size into the folder it prints.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { DEADLINE, MASTER, launchBrowser, removeTemporaryFolders, screenshotFolder, screenshotPath, startDevhost } from './devhost.mjs';
import { totpAt } from '../lib/totp.mjs';

let browser;
before(async () => (browser = await launchBrowser()));
after(async () => {
  await browser?.close();
  removeTemporaryFolders();
});

const SECRET = 'JBSWY3DPEHPK3PXP';
const PERIOD = 10;
const LINK = `otpauth://totp/ACME%20Co:ada%40example.org?secret=${SECRET}&issuer=ACME%20Co&period=${PERIOD}`;

test('create, add, search, edit, 2FA codes, copy, delete, lock and unlock, sign-in', async (t) => {
  const host = await startDevhost(t);
  await browser.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: host.origin });
  const page = await browser.newPage();
  t.after(() => page.close());
  const shot = (name) => page.screenshot({ path: screenshotPath(name) });
  const errorLine = page.locator('.err');
  const button = (name) => page.getByRole('button', { name, exact: true });
  const tab = (name) => page.getByRole('tab', { name, exact: true });
  const expectText = (locator, text) => locator.filter({ hasText: text }).first().waitFor({ timeout: DEADLINE });
  const visibleText = async (locator) => (await locator.textContent()).trim();

  const sent = [];
  page.on('request', (request) => {
    const { pathname } = new URL(request.url());
    if (pathname.startsWith('/invoke/')) sent.push(decodeURIComponent(pathname.slice(8)));
  });
  await page.goto(host.url);

  // Create: the page's own checks first, the length before the equality.
  const password = page.getByPlaceholder('Master-Passwort', { exact: true });
  const repeat = page.getByPlaceholder('Master-Passwort wiederholen');
  await password.fill('kurz');
  await repeat.fill('anders');
  await button('Vault erstellen').click();
  await expectText(errorLine, 'Master-Passwort: mindestens 8 Zeichen.');
  await password.fill(MASTER);
  await repeat.fill(MASTER + '!');
  await repeat.press('Enter');
  await expectText(errorLine, 'Die Passwörter stimmen nicht überein.');
  assert.equal(await host.call('vault_exists'), false);
  await repeat.fill(MASTER);
  await shot('create.png');
  await button('Vault erstellen').click();
  await page.getByText('Noch keine Einträge.').waitFor({ timeout: DEADLINE });
  assert.equal(await host.call('vault_exists'), true);

  // A login with a generated password and a hidden custom field.
  await button('＋ Login').click();
  await expectText(page.locator('h2'), 'Neu');
  await page.getByLabel('Titel').fill('GitHub');
  await page.getByLabel('Benutzername').fill('octo');
  const passwordInput = page.getByLabel('Passwort', { exact: true });
  await button('Passwort generieren').click();
  await page.waitForFunction(() => document.querySelector('.pw-row input').value.length === 20, null, { timeout: DEADLINE });
  const generated = await passwordInput.inputValue();
  assert.equal(await passwordInput.getAttribute('type'), 'text');
  await button('＋ Feld / versteckte Notiz').click();
  await page.getByPlaceholder('Bezeichnung (z. B. PIN, Recovery-Code)').fill('PIN');
  await page.getByPlaceholder('Wert').fill('4711');
  assert.equal(await page.locator('.cf-lock input').isChecked(), true);
  await shot('editor.png');
  await button('Speichern').click();
  await button('Bearbeiten').waitFor({ timeout: DEADLINE });
  const fieldValue = (label) => page.locator('.detail .field').filter({ has: page.getByText(label, { exact: true }) }).locator('.val > span');
  assert.equal(await visibleText(fieldValue('Benutzername')), 'octo');
  assert.equal(await visibleText(fieldValue('Passwort')), '•'.repeat(16));
  assert.equal(await visibleText(fieldValue('PIN 🔒')), '••••');
  const stored = await host.call('get_item', { id: (await host.call('list_items'))[0].id });
  assert.equal(stored.login.password, generated);
  assert.deepEqual(stored.login.custom_fields, [{ name: 'PIN', value: '4711', hidden: true }]);

  await button('＋ Notiz').click();
  await page.getByLabel('Titel').fill('Bank');
  await page.getByLabel('Notiz', { exact: true }).fill('Schließfach 12');
  await button('Speichern').click();
  await expectText(page.locator('.detail h2'), 'Bank');

  // Search over titles and subtitles.
  const search = page.getByPlaceholder('Suchen …');
  const rows = page.locator('.row-title');
  await search.fill('  OCTO ');
  await page.waitForFunction(() => document.querySelectorAll('.row').length === 1, null, { timeout: DEADLINE });
  assert.deepEqual(await rows.allTextContents(), ['GitHub']);
  await search.fill('');
  await page.waitForFunction(() => document.querySelectorAll('.row').length === 2, null, { timeout: DEADLINE });

  // Open, edit, cancel: nothing changes, and the password stays in clear as the editor had it.
  await page.locator('.row', { hasText: 'GitHub' }).click();
  await expectText(page.locator('.detail h2'), 'GitHub');
  await button('Bearbeiten').click();
  await page.getByLabel('Titel').fill('Geändert');
  await button('Abbrechen').click();
  await expectText(page.locator('.detail h2'), 'GitHub');
  assert.equal(await visibleText(fieldValue('Passwort')), generated);
  assert.deepEqual(await rows.allTextContents(), ['Bank', 'GitHub']);
  await shot('vault.png');

  // A 2FA entry from an otpauth link; its title comes from the link's issuer.
  await tab('2FA').click();
  await expectText(page.getByText(/^Keine 2FA-Codes/), 'Keine 2FA-Codes. Füge einen über „＋ 2FA" hinzu (otpauth-Link oder Secret).');
  await button('＋ 2FA hinzufügen').click();
  await page.getByLabel('otpauth-Link einfügen (optional)').fill(LINK);
  await button('otpauth-Link übernehmen').click();
  await expectText(page.locator('.toast'), 'otpauth übernommen');
  assert.equal(await page.getByLabel('Titel').inputValue(), 'ACME Co');
  assert.equal(await page.getByLabel('Secret (Base32)').inputValue(), SECRET);
  assert.equal(await page.getByLabel('Periode (s)').inputValue(), String(PERIOD));
  await shot('auth-editor.png');
  await button('Speichern').click();
  const card = page.locator('.totp-card', { hasText: 'ACME Co' });
  await card.locator('.totp-code', { hasText: /^\d{3} \d{3}$/ }).waitFor({ timeout: DEADLINE });
  assert.equal(await visibleText(card.locator('.totp-sub')), 'ada@example.org');

  // The shown code is the code of the current time step, and a new one follows the boundary.
  const shownCode = async () => (await visibleText(card.locator('.totp-code'))).replace(' ', '');
  const step = () => Math.floor(Date.now() / 1000 / PERIOD);
  const first = await shownCode();
  const candidates = [totpAt(SECRET, (step() - 1) * PERIOD, PERIOD), totpAt(SECRET, step() * PERIOD, PERIOD)];
  assert.ok(candidates.includes(first), `${first} is not one of ${candidates}`);
  const next = totpAt(SECRET, (step() + 1) * PERIOD, PERIOD);
  await card.locator('.totp-code', { hasText: `${next.slice(0, 3)} ${next.slice(3)}` }).waitFor({ timeout: (PERIOD + 3) * 1000 });
  await shot('auth.png');

  // A click copies the code without its space (a new period has just begun, so it stays).
  const clicked = await shownCode();
  await card.click();
  await expectText(page.locator('.toast'), 'Code kopiert');
  assert.equal(await page.evaluate(() => navigator.clipboard.readText()), clicked);

  // Delete: a cancelled confirmation changes nothing; a confirmed one removes the entry.
  await tab('Tresor').click();
  await page.locator('.row', { hasText: 'Bank' }).click();
  await expectText(page.locator('.detail h2'), 'Bank');
  const dialogs = [];
  page.once('dialog', (dialog) => (dialogs.push(dialog.message()), dialog.dismiss()));
  await button('Löschen').click();
  await expectText(page.locator('.detail h2'), 'Bank');
  page.once('dialog', (dialog) => (dialogs.push(dialog.message()), dialog.accept()));
  await button('Löschen').click();
  await page.getByText('Wähle links einen Eintrag oder lege einen neuen an.').waitFor({ timeout: DEADLINE });
  // The selection clears before the list is fetched again.
  await page.locator('.row', { hasText: 'Bank' }).waitFor({ state: 'detached', timeout: DEADLINE });
  assert.deepEqual(dialogs, ['Diesen Eintrag wirklich löschen?', 'Diesen Eintrag wirklich löschen?']);
  assert.deepEqual(await rows.allTextContents(), ['ACME Co', 'GitHub']);
  // Only the confirmed one reached the native side.
  assert.equal(sent.filter((name) => name === 'delete_item').length, 1);

  // Lock and unlock: a wrong password first, then the right one; tab and search are kept.
  await tab('2FA').click();
  await search.fill('acme');
  await button('Sperren').click();
  const unlockField = page.getByPlaceholder('Master-Passwort', { exact: true });
  await unlockField.fill('falsch-falsch');
  await unlockField.press('Enter');
  await expectText(errorLine, 'Falsches Master-Passwort.');
  assert.equal(await unlockField.inputValue(), 'falsch-falsch');
  await shot('unlock.png');
  await unlockField.fill(MASTER);
  await button('Entsperren').click();
  await card.waitFor({ timeout: DEADLINE });
  assert.equal(await search.inputValue(), 'acme');
  assert.equal(await visibleText(page.locator('.tabs .active')), '2FA');
  assert.equal(await page.locator('.totp-card').count(), 1);

  // Sign-in: the native side's answer shows in the editor's error line.
  const answer = page.waitForResponse((r) => r.url().endsWith('/invoke/sync_login'), { timeout: DEADLINE });
  await button('☁ Mit Lumetra anmelden').click();
  const response = await answer;
  assert.equal(response.status(), 400);
  const rejection = JSON.parse(await response.text());
  await button('☁ Mit Lumetra anmelden').waitFor({ timeout: DEADLINE });
  assert.equal(await button('☁ Mit Lumetra anmelden').isEnabled(), true);
  await tab('Tresor').click();
  await button('＋ Login').click();
  await expectText(errorLine, rejection);
  assert.equal(await visibleText(errorLine), rejection);

  t.diagnostic(`screenshots: ${screenshotFolder}`);
  console.log(`screenshots: ${screenshotFolder}`);
});
