// The program's real window used as a person uses it: the pointer moved and clicked, texts typed
// key by key (umlauts and ß too) by the X server's own input devices, on a private X server with
// a window manager. WebDriver only reads the page (where an element is, what a field holds).
// Set up a vault, add a login with a generated password and copy it, add a one-time code from a
// pasted otpauth link, lock, unlock after a wrong password, delete an entry through its confirmation.
//
//   QH_PROGRAM=out/dev/bin/quillhaven node --test tests/webdriver/real_input.test.mjs
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { button, byPlaceholder, row } from '../lib/page_xpaths.mjs';
import { until } from '../lib/poll.mjs';
import { totpAt } from '../lib/totp.mjs';
import {
  byLabel,
  copyOf,
  createVault,
  lockByHand,
  openDisplay,
  SLOW,
  startAgain,
  startProgram,
  typeInto,
  valueOf,
  withPictureOnFailure,
} from '../lib/window_steps.mjs';

let place;

before(async () => {
  place = await openDisplay('qh-real-input-');
});

after(() => place?.close());

const errorLine = `//p[contains(@class,'err')]`;

test('a person sets up a vault and uses it with the real pointer and keyboard', async (t) => {
  const started = await startProgram(t, place);
  await withPictureOnFailure(place, 'qh-real-input', () => flow(t, started));
});

async function flow(t, { session, program }) {
  const master = 'Tür-Schlüssel-Öl-42';
  const title = 'Bürokonto Öl ß';

  // Set-up: both fields typed, the second one's Enter creates the vault.
  let input = await createVault(session, place.display, master);

  // A login whose password comes from the generator.
  await input.click(button('＋ Login'));
  await typeInto(session, input, byPlaceholder('z. B. GitHub'), title);
  await typeInto(session, input, byLabel('Benutzername'), 'jürgen.weiß');
  await input.click(button('Generieren'));
  const generated = await until('a generated password', () => valueOf(session, byLabel('Passwort')));
  await input.click(button('Speichern'));
  await session.find(row(title));

  // Its password, copied from the detail pane, is on the clipboard.
  await input.click(row(title));
  await input.click(copyOf('Passwort'));
  await session.find(`//*[normalize-space()='Passwort kopiert']`);
  assert.equal(input.clipboard(), generated);

  // A one-time code from an otpauth link: the fields fill from it and the code shown is right.
  const secret = 'JBSWY3DPEHPK3PXP';
  await input.click(button('＋ 2FA'));
  await typeInto(session, input, byPlaceholder('z. B. GitHub'), 'Kasse Süd');
  // The link is pasted, as it comes from another program.
  const link = `otpauth://totp/K%C3%A4serei:ada?secret=${secret}&issuer=K%C3%A4serei`;
  input.copyToClipboard(link);
  await input.click(byPlaceholder('otpauth://totp/...'));
  input.key('ctrl+v');
  const pasted = async () => (await valueOf(session, byPlaceholder('otpauth://totp/...'))) === link;
  await until('the pasted link', pasted, SLOW).catch(() => {});
  assert.equal(await valueOf(session, byPlaceholder('otpauth://totp/...')), link);
  await input.click(button('Übernehmen'));
  assert.equal(await valueOf(session, byLabel('Secret (Base32)')), secret);
  assert.equal(await valueOf(session, byLabel('Aussteller')), 'Käserei');
  await input.click(button('Speichern'));
  await input.click(row('Kasse Süd'));
  const shown = await session.text(`//div[contains(@class,'totp-code')]`);
  const now = Date.now() / 1000;
  assert.ok(
    [totpAt(secret, now), totpAt(secret, now - 30)].includes(shown.replace(/\s/g, '')),
    `code ${shown} is not the one of the secret`,
  );

  // Locked, then a wrong and the right master password.
  await lockByHand(input, program);
  ({ session, input } = await startAgain(t, place, program));
  await typeInto(session, input, byPlaceholder('Master-Passwort'), 'Tür-Schlüssel-Öl-43');
  input.key('Return');
  assert.equal(await session.text(errorLine, SLOW), 'Falsches Master-Passwort.');
  input.key('ctrl+a', 'BackSpace');
  input.type(master);
  const retyped = async () => (await valueOf(session, byPlaceholder('Master-Passwort'))) === master;
  await until('the master password typed again', retyped, SLOW);
  input.key('Return');
  await session.find(row(title), SLOW);

  // Deleted through its confirmation, answered from the keyboard: Enter takes its default,
  // "Abbrechen", and keeps the entry; Tab moves on to "OK", and Enter then deletes.
  await input.click(row(title));
  const windows = input.programWindows().length;
  const confirmation = async () => {
    await input.click(button('Löschen'));
    await until('the confirmation', () => input.programWindows().length > windows, 5_000);
  };
  await confirmation();
  input.key('Return');
  await until('the confirmation closed', () => input.programWindows().length === windows, 5_000);
  await new Promise((resolve) => setTimeout(resolve, 500));
  await session.find(row(title));
  await confirmation();
  input.key('Tab', 'Return');
  await session.gone(row(title));
  await session.find(row('Kasse Süd'));
}
