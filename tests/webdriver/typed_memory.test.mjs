// A session typed by a person, key by key with the X server's own keyboard (German layout) and
// clicked with its pointer, through the page's own screens: a new vault (the master password
// typed twice), a login with its password, note and a hidden field, a one-time code from a typed
// otpauth link, the password shown, the codes' tab, a lock, a wrong and the right master
// password, a lock. Three seconds later the window program's memory (every page it holds) must
// hold none of the typed secrets; the page's web process is searched as well and what it still
// holds is printed by kind. QH_MEMORY_AGAIN_AFTER=SECONDS searches both once more that much later.
//
//   QH_PROGRAM=out/dev/bin/quillhaven node --test tests/webdriver/typed_memory.test.mjs
import { randomBytes } from 'node:crypto';
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { copiesByKind, searchMemory } from '../lib/memory_search.mjs';
import { button, byPlaceholder, heading, row } from '../lib/page_xpaths.mjs';
import { until } from '../lib/poll.mjs';
import { childrenOf, commandOf, descendantsOf } from '../lib/processes.mjs';
import { RealInput } from '../lib/real_input.mjs';
import { byLabel, openDisplay, SLOW, startProgram } from '../lib/window_steps.mjs';

let place;

before(async () => {
  place = await openDisplay('qh-typed-memory-');
});

after(() => place?.close());

// Fresh for each run, so that no copy comes from anywhere but this session; letters and digits
// that have keys of their own on the layout.
const hex = (bytes) => randomBytes(bytes).toString('hex');
const base32 = (letters) =>
  Array.from(randomBytes(letters), (b) => 'ABCDEFGHIJKLMNOPQRSTUVWXYZ234567'[b & 31]).join('');
const secret = {
  master_password: `mp${hex(8)}`,
  wrong_password: `wr${hex(8)}`,
  password: `pw${hex(8)}`,
  note: `no${hex(12)}`,
  hidden_field: `hf${hex(8)}`,
  totp_secret: base32(32),
};

const lastValueField = `(//input[@aria-label='Wert'])[last()]`;
const lastNameField = `(//input[@aria-label='Bezeichnung'])[last()]`;

// Only a field's length comes back from the page: the driver's own road must carry no secret.
const lengthOf = (session, xpath) => session.withElement(xpath, 'return arguments[0].value.length;');

// Clicks the field, waits for its caret, types `text` key by key and waits until the field holds
// as many letters.
async function typeInto(session, input, xpath, text) {
  await input.click(xpath);
  await until(
    `focus in ${xpath}`,
    () => session.withElement(xpath, 'return document.activeElement === arguments[0];'),
    SLOW,
  );
  input.type(text, 60);
  await until(`${xpath} holding ${text.length} letters`, async () => (await lengthOf(session, xpath)) === text.length, SLOW);
}

async function typedSession(session, input) {
  await session.find(heading('Vault einrichten'), SLOW);
  await typeInto(session, input, byPlaceholder('Master-Passwort'), secret.master_password);
  await typeInto(session, input, byPlaceholder('Master-Passwort wiederholen'), secret.master_password);
  input.key('Return');

  await session.find(button('＋ Login'), SLOW);
  await input.click(button('＋ Login'));
  // A dead key and its letter make one: the keyboard's road composes as before.
  await typeInto(session, input, byPlaceholder('z. B. GitHub'), 'Caf');
  input.key('dead_acute', 'e');
  await until(
    'the composed letter',
    async () => session.withElement(byPlaceholder('z. B. GitHub'), `return arguments[0].value === 'Caf\u00e9';`),
    SLOW,
  );
  await typeInto(session, input, byLabel('Passwort'), secret.password);
  await typeInto(session, input, byLabel('Notizen'), secret.note);
  await input.click(button('＋ Feld / versteckte Notiz'));
  await typeInto(session, input, lastNameField, 'PIN');
  await typeInto(session, input, lastValueField, secret.hidden_field);
  await input.click(button('Speichern'));
  await session.find(row('Café'), SLOW);

  await input.click(button('＋ 2FA'));
  const link = `otpauth://totp/Code?secret=${secret.totp_secret}&issuer=Code`;
  await typeInto(session, input, byPlaceholder('otpauth://totp/...'), link);
  await input.click(button('Übernehmen'));
  const secretField = byLabel('Secret (Base32)');
  await until('the secret taken from the link', async () => (await lengthOf(session, secretField)) === 32, SLOW);
  await input.click(button('Speichern'));
  await session.find(row('Code'), SLOW);

  await input.click(row('Café'));
  await input.click(`(${button('Zeigen')})[1]`);
  await session.find(button('Verbergen'));
  await input.click(button('2FA'));
  await session.find(`//div[contains(@class,'totp-code') and not(contains(., '·'))]`, SLOW);

  await input.click(button('Sperren'));
  await session.find(heading('Entsperren'), SLOW);
  await typeInto(session, input, byPlaceholder('Master-Passwort'), secret.wrong_password);
  input.key('Return');
  assert.equal(await session.text(`//p[contains(@class,'err')]`, SLOW), 'Falsches Master-Passwort.');
  input.key('ctrl+a', 'BackSpace');
  await until('the field emptied', async () => (await lengthOf(session, byPlaceholder('Master-Passwort'))) === 0, SLOW);
  input.type(secret.master_password, 60);
  await until(
    'the master password typed again',
    async () => (await lengthOf(session, byPlaceholder('Master-Passwort'))) === secret.master_password.length,
    SLOW,
  );
  input.key('Return');
  await session.find(button('Sperren'), SLOW);
  await input.click(button('Sperren'));
  await session.find(heading('Entsperren'), SLOW);
}

function report(what, result) {
  console.log(`typed memory: ${what}, ${result.size} bytes searched:`);
  const lines = copiesByKind(result);
  for (const [name, { copies, kinds }] of Object.entries(lines)) {
    console.log(`  ${name}: ${copies} ${JSON.stringify(kinds)}`);
  }
  if (Object.keys(lines).length === 0) console.log('  none of the secrets');
}

test('three seconds after a lock the window program holds nothing of what a person typed', async (t) => {
  const { driver, session } = await startProgram(t, place);
  await session.find(heading('Vault einrichten'), SLOW);
  const input = await RealInput.attach(session, place.display);

  await typedSession(session, input);
  await new Promise((done) => setTimeout(done, 3000));

  const [pid] = childrenOf(driver.pid).filter((child) => commandOf(child) === 'quillhaven');
  assert.ok(pid, 'the driver started no program');
  const pages = () => descendantsOf(pid).filter((child) => commandOf(child).startsWith('WebKitWebProces'));
  const searches = [['3 s after the lock', 0]];
  const again = Number(process.env.QH_MEMORY_AGAIN_AFTER ?? 0);
  if (again > 0) searches.push([`${3 + again} s after the lock`, again]);
  let first;
  for (const [when, wait] of searches) {
    await new Promise((done) => setTimeout(done, wait * 1000));
    const native = searchMemory(pid, secret);
    first ??= native;
    report(`the window program, ${when}`, native);
    // Printed, not checked: the page's engine keeps some of the typed texts, in blocks it freed
    // without overwriting them and as live strings, which the page cannot make it let go of.
    for (const web of pages()) report(`the page's web process ${web}, ${when}`, searchMemory(web, secret));
  }
  assert.deepEqual(
    first.found.map(({ name }) => name),
    [],
    'typed secrets survive the lock in the window program',
  );
});
