// A session typed by a person, key by key with the X server's own keyboard (German layout) and
// clicked with its pointer, through the page's own screens: a new vault (the master password
// typed twice), a login with its password, note and a hidden field, a one-time code from a typed
// otpauth link, the password shown, copied and pasted into another program, the codes' tab and a
// code copied and pasted, a lock, a wrong and the right master password, a lock. Three seconds
// later no process of the program's tree (the program, each of its web processes, the network
// process) may hold any of the typed secrets. QH_MEMORY_AGAIN_AFTER=SECONDS searches once more that much later.
//
// The engine ends a WebDriver session whose page's process ends, and a lock ends it: from the
// first lock on, the screens are told apart by the window's picture on the X server, and the
// unlock screen's field is typed into without a click, as it has the focus.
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
import { byLabel, copyOf, openDisplay, sameScreen, SLOW, startProgram, windowPixels, withPictureOnFailure } from '../lib/window_steps.mjs';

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
  await input.click(copyOf('Passwort'));
  await session.find(`//*[normalize-space()='Passwort kopiert']`);
  // Another program's paste has the toolkit serve the copy through buffers of its own.
  assert.equal(input.clipboard(), secret.password);
  await input.click(button('2FA'));
  const card = `//button[contains(@class,'totp-card') and .//div[contains(@class,'totp-code') and not(contains(., '·'))]]`;
  await session.find(card, SLOW);
  await input.click(card);
  await session.find(`//*[normalize-space()='Code kopiert']`);
  assert.match(input.clipboard(), /^\d{6}$/);
}

// The window's picture once it has stopped changing and `wanted` holds for it.
async function settledPicture(display, what, wanted) {
  let last = windowPixels(display);
  return until(
    what,
    async () => {
      await new Promise((done) => setTimeout(done, 300));
      const now = windowPixels(display);
      const settled = sameScreen(last, now) && wanted(now);
      last = now;
      return settled && now;
    },
    SLOW,
  );
}

// From the first lock on, with the driver's session gone: what the X server shows, and keys.
async function lockedSession(session, input, program) {
  const lockButton = await input.centreOf(button('Sperren'));
  const mainScreen = await settledPicture(place.display, 'the main screen', () => true);
  const pagesBefore = webProcesses(program);
  // The window is watched from the click until the new page has painted: it never shows
  // the toolkit's or the engine's white in between.
  const lockByHand = async (what) => {
    input.xdotool('mousemove', '--window', input.window, lockButton.x, lockButton.y);
    input.xdotool('click', '1');
    let lightest = 0;
    const watch = () => (lightest = Math.max(lightest, whiteShare(windowPixels(place.display))));
    await until(`a new web process after ${what}`, async () => {
      watch();
      return webProcesses(program).some((pid) => !pagesBefore.includes(pid));
    }, SLOW);
    for (let picture = 0; picture < 10; picture++) watch();
    assert.ok(lightest < 0.05, `the window went white after ${what}: ${lightest} of its pixels`);
  };
  await lockByHand('the first lock');
  const unlockScreen = await settledPicture(place.display, 'the unlock screen', (now) => !sameScreen(now, mainScreen));

  // Typed without a click: the new page's field has the focus.
  input.type(secret.wrong_password, 60);
  input.key('Return');
  await new Promise((done) => setTimeout(done, 2000));
  assert.ok(!sameScreen(windowPixels(place.display), mainScreen), 'a wrong password opened the vault');
  input.key('ctrl+a', 'BackSpace');
  input.type(secret.master_password, 60);
  input.key('Return');
  await settledPicture(place.display, 'the main screen after unlocking', (now) => !sameScreen(now, unlockScreen));

  pagesBefore.push(...webProcesses(program));
  await lockByHand('the second lock');
  await settledPicture(place.display, 'the unlock screen again', (now) => sameScreen(now, unlockScreen));
}

// The share of a picture's pixels that are near white: the page's text is a few percent at most.
function whiteShare(pixels) {
  let white = 0;
  for (let i = 0; i < pixels.length; i += 3) {
    if (pixels[i] > 200 && pixels[i + 1] > 200 && pixels[i + 2] > 200) white++;
  }
  return white / (pixels.length / 3);
}

// The program's web processes (a process's command name is cut at 15 bytes).
function webProcesses(program) {
  return descendantsOf(program).filter((pid) => {
    try {
      return commandOf(pid).startsWith('WebKitWebProces');
    } catch {
      return false; // ended meanwhile
    }
  });
}

function report(what, result) {
  console.log(`typed memory: ${what}, ${result.size} bytes searched:`);
  const lines = copiesByKind(result);
  for (const [name, { copies, kinds }] of Object.entries(lines)) {
    console.log(`  ${name}: ${copies} ${JSON.stringify(kinds)}`);
  }
  if (Object.keys(lines).length === 0) console.log('  none of the secrets');
}

test('three seconds after a lock no process of the program holds anything of what a person typed', async (t) => {
  const { driver, session } = await startProgram(t, place);
  await session.find(heading('Vault einrichten'), SLOW);
  const input = await RealInput.attach(session, place.display);
  const [pid] = childrenOf(driver.pid).filter((child) => commandOf(child) === 'quillhaven');
  assert.ok(pid, 'the driver started no program');
  // The driver loses its session at the lock and leaves the program running.
  t.after(() => {
    try {
      process.kill(pid, 'SIGTERM');
    } catch {}
  });

  await withPictureOnFailure(place, 'typed-memory', async () => {
    await typedSession(session, input);
    await lockedSession(session, input, pid);
  });
  await new Promise((done) => setTimeout(done, 3000));

  const tree = () => [
    ['the window program', pid],
    ...descendantsOf(pid)
      .filter((child) => commandOf(child).startsWith('WebKit'))
      .map((child) => [`${commandOf(child)} ${child}`, child]),
  ];
  const searches = [['3 s after the lock', 0]];
  const again = Number(process.env.QH_MEMORY_AGAIN_AFTER ?? 0);
  if (again > 0) searches.push([`${3 + again} s after the lock`, again]);
  const found = [];
  for (const [when, wait] of searches) {
    await new Promise((done) => setTimeout(done, wait * 1000));
    const processes = tree();
    assert.ok(processes.some(([what]) => what.startsWith('WebKitWebProces')), 'no web process to search');
    for (const [what, process] of processes) {
      const result = searchMemory(process, secret);
      report(`${what}, ${when}`, result);
      for (const { name } of result.found) found.push(`${name} in ${what}, ${when}`);
    }
  }
  assert.deepEqual(found, [], 'typed secrets survive the lock');
});
