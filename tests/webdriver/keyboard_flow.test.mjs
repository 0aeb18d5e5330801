// A person with the keyboard alone at the real window, no WebDriver session attached: set up a
// vault, add a login and a one-time code, copy, switch tabs, find, edit, delete, lock and unlock,
// going past both ends of the page with Tab and Shift+Tab. Nobody counts their way from a
// landmark: after each action the focus is where the page puts it (the search field after
// set-up and unlock, the editor's title after "＋ Login", "＋ 2FA hinzufügen" and "Bearbeiten",
// the saved entry's heading or card after "Speichern", the opener after Escape), and the person
// goes on from there to a control a few presses away. Each step must change the window's picture;
// steps that return to an earlier state must show its picture again. What was copied is read from
// the clipboard; at the end the window is opened again under a driver to read what the vault holds.
//
//   QH_PROGRAM=out/dev/bin/quillhaven node --test tests/webdriver/keyboard_flow.test.mjs
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { KeyboardWindow, differingPixels, samePicture } from '../lib/keyboard_window.mjs';
import { button, byPlaceholder, heading, row } from '../lib/page_xpaths.mjs';
import { until } from '../lib/poll.mjs';
import { totpAt } from '../lib/totp.mjs';
import { openDisplay, SLOW, selectionText, startProgram, windowPixels, withPictureOnFailure } from '../lib/window_steps.mjs';

let place;

before(async () => {
  place = await openDisplay('qh-keyboard-flow-');
});

after(() => place?.close());

const master = 'Nur-Tasten-Weg-31';
const password = 'Werk-Bank-Pass-9';
const secret = 'JBSWY3DPEHPK3PXP';
// The machine may be loaded: a key's effect can take its time to be painted.
const PAINTED = 30_000;

class Person {
  constructor(window) {
    this.window = window;
  }

  // Presses `key` `times` times; each press must change the window's picture (a focus ring that
  // moves, a screen that changes). Resolves with the settled picture after the last one.
  async press(key, times = 1) {
    let seen = await this.window.picture();
    for (let i = 0; i < times; i++) {
      this.window.key(key);
      const before = seen;
      await until(`a change after ${key} ${i + 1} of ${times}`, () => !samePicture(before, windowPixels(place.display)), PAINTED, 100);
      seen = await this.window.picture();
    }
    return seen;
  }

  // Types `text` into the focused field, which must show it.
  async type(text) {
    const before = await this.window.picture();
    this.window.type(text);
    await until(`"${text}" shown`, () => !samePicture(before, windowPixels(place.display)), PAINTED, 100);
    return this.window.picture();
  }

  // Waits until the window shows the picture `expected` again.
  async sees(expected, what) {
    try {
      await until(what, () => samePicture(windowPixels(place.display), expected), PAINTED, 150);
    } catch (error) {
      const seen = windowPixels(place.display);
      const differing = differingPixels(seen, expected);
      this.keepPictures(what, { expected, seen });
      throw new Error(`${error.message} (${differing} pixels differ)`);
    }
    return this.window.picture();
  }

  // Keeps the pictures of a failed step as PNG files where the screenshots of failed tests go.
  keepPictures(what, pictures) {
    const folder = process.env.QH_SCREENSHOTS;
    if (!folder) return;
    mkdirSync(folder, { recursive: true });
    const size = this.window.xdotool('getwindowgeometry', '--shell', this.window.id);
    const [width, height] = ['WIDTH', 'HEIGHT'].map((name) => size.match(new RegExp(`${name}=(\\d+)`))[1]);
    for (const [name, picture] of Object.entries(pictures)) {
      const file = join(folder, `qh-keyboard-flow-${what.replace(/[^A-Za-z]+/g, '-')}-${name}.png`);
      execFileSync('convert', ['-size', `${width}x${height}`, '-depth', '8', 'rgb:-', file], { input: picture });
    }
  }

  clipboard() {
    return selectionText(place.display, 'clipboard');
  }

  // Puts `text` on the clipboard as another program would.
  offer(text) {
    execFileSync('xclip', ['-selection', 'clipboard'], {
      env: { ...process.env, DISPLAY: place.display },
      input: text,
      stdio: ['pipe', 'ignore', 'ignore'],
    });
  }

  // The program's windows shown on the X server: the main one, and a confirmation while it asks.
  windows() {
    try {
      return this.window.xdotool('search', '--onlyvisible', '--pid', this.window.child.pid).split('\n').filter(Boolean).length;
    } catch {
      return 0;
    }
  }

  // Answers the confirmation the focused control opens with `keys`.
  async confirm(...keys) {
    const shown = this.windows();
    this.window.key('Return');
    await until('the confirmation', () => this.windows() > shown, PAINTED, 100);
    this.window.key(...keys);
    await until('the confirmation closed', () => this.windows() === shown, PAINTED, 100);
    return this.window.picture();
  }
}

const started = Date.now();
const step = (what) => console.log(`${Math.round((Date.now() - started) / 1000)} s: ${what}`);

const isCurrentCode = (text) => [0, -30].some((offset) => totpAt(secret, Date.now() / 1000 + offset) === text);

test('a person sets up and uses a vault with the keyboard alone', async (t) => {
  const window = await KeyboardWindow.start(t, place);
  const person = new Person(window);
  const setUp = await window.firstScreen();

  step('a vault set up');
  // The first field has the focus; Tab to the second, Enter creates the vault and the search
  // field has the focus.
  await person.type(master);
  window.key('Tab');
  const typed = await person.type(master);
  assert.ok(!samePicture(typed, setUp), 'the set-up fields show nothing typed');
  window.key('Return');
  await window.changedFrom(typed, 'the main screen');

  step('Shift+Tab past the start of the main screen to "＋ Login"');
  // Before the search field the selected tab, "Tresor"; before it, round past the start of the
  // page, the last control of the empty vault, "＋ Notiz", then "＋ 2FA" and "＋ Login".
  const onTab = await person.press('shift+Tab');
  await person.press('shift+Tab', 3);
  window.key('Return');
  const loginEditor = await window.changedFrom(onTab, 'the login editor');

  step('a login typed and saved');
  // The title has the focus; past "Favorit" to the user name, past the e-mail to the password,
  // and back through them, the title and before it "Speichern".
  await person.type('Werkbank');
  await person.press('Tab', 2);
  await person.type('ada');
  await person.press('Tab', 2);
  await person.type(password);
  const loginTyped = await person.press('shift+Tab', 5);
  assert.ok(!samePicture(loginTyped, loginEditor));
  window.key('Return');
  await window.changedFrom(loginTyped, 'the saved login');

  step('its password copied');
  // From its heading: "Bearbeiten", "Löschen", the user name's "Kopieren", "Zeigen", and the
  // password's "Kopieren".
  await person.press('Tab', 5);
  window.key('Return');
  await until('the password on the clipboard', () => person.clipboard() === password, PAINTED);
  const copied = await window.picture();

  step('Tab past the end to the tabs, and the 2FA tab');
  // The password's "Kopieren" is the page's last control: Tab goes round to "Tresor", where the
  // right arrow selects the 2FA tab.
  await person.press('Tab');
  window.key('Right');
  const authTab = await window.changedFrom(copied, 'the 2FA tab');

  step('a one-time code added on the 2FA tab');
  // Past the search field, the account's control and "Sperren" to "＋ 2FA hinzufügen"; the title
  // has the focus, then "Favorit", "Entfernen", the otpauth link, "Übernehmen" and the secret.
  const onAdd = await person.press('Tab', 4);
  window.key('Return');
  const codeEditor = await window.changedFrom(onAdd, 'the code editor');
  await person.type('Kasse');
  await person.press('Tab', 5);
  await person.type(secret);
  const codeTyped = await person.press('shift+Tab', 6);
  assert.ok(!samePicture(codeTyped, codeEditor));
  window.key('Return');
  await window.changedFrom(codeTyped, 'the saved code');

  step('its card copies the code');
  // The saved code's card has the focus; Enter copies its code.
  window.key('Return');
  await until('the code on the clipboard', () => isCurrentCode(person.clipboard()), PAINTED);

  step('back on the vault tab');
  // The card is the 2FA tab's last control: Tab goes round to its tab, the left arrow selects
  // "Tresor" again.
  const cardCopied = await window.picture();
  await person.press('Tab');
  window.key('Left');
  await window.changedFrom(cardCopied, 'the vault tab');
  assert.ok(!samePicture(await window.picture(), authTab));

  step('the login found and edited');
  // Tab to the search field; of the two entries one is left, six presses on past the account's
  // control, "Sperren", "＋ Login", "＋ 2FA" and "＋ Notiz".
  const beforeSearch = await person.press('Tab');
  const found = await person.type('werk');
  assert.ok(!samePicture(found, beforeSearch));
  await person.press('Tab', 6);
  window.key('Return');
  const selected = await window.changedFrom(found, 'the found entry');
  // Escape in the editor takes the focus back to "Bearbeiten": Return there opens the editor
  // again. (The entry shows its password in clear after the edit, as the editor did.)
  const onEdit = await person.press('Tab');
  window.key('Return');
  const editing = await window.changedFrom(onEdit, 'the editor of the found entry');
  window.key('Escape');
  await window.changedFrom(editing, 'the entry again after Escape');
  window.key('Return');
  await person.sees(editing, 'the editor again from "Bearbeiten"');
  // The title has the focus: its text replaced, "Speichern" before it.
  window.key('ctrl+a');
  await person.type('Werkbank Süd');
  const retitled = await person.press('shift+Tab');
  window.key('Return');
  const edited = await window.changedFrom(retitled, 'the edited entry');
  assert.ok(!samePicture(edited, selected), 'the entry is shown as before the edit');

  step('the code entry found, its code copied, and deleted');
  // Back from the heading past the row and the six controls to the search field.
  await person.press('shift+Tab', 7);
  window.key('ctrl+a');
  const kasse = await person.type('kasse');
  await person.press('Tab', 6);
  window.key('Return');
  await window.changedFrom(kasse, 'the code entry');
  // Its pane: "Bearbeiten", "Löschen" and the code, which copies on Space.
  await person.press('Tab', 3);
  // The card's code is on the clipboard still: something else first, so that the copy shows.
  person.offer('nichts');
  await until('the clipboard taken over', () => person.clipboard() === 'nichts', PAINTED);
  window.key('space');
  await until('the code copied from the pane', () => isCurrentCode(person.clipboard()), PAINTED);
  // (The pane's code and its seconds change as they run: its pictures are not compared.)
  const onDelete = await person.press('shift+Tab');
  // The confirmation's default button keeps the entry, and the focus stays on "Löschen": Return
  // asks again. Tab to the other button deletes; the list is then empty and "＋ Login" has the
  // focus.
  await person.confirm('Return');
  await person.confirm('Tab', 'Return');
  const deleted = await window.changedFrom(onDelete, 'the list without the code entry');

  step('locked and unlocked');
  // "Sperren" is just before "＋ Login". The lock ends the page's web process; the new one shows
  // the unlock screen with the password field focused.
  await person.press('shift+Tab');
  window.key('Return');
  await window.changedFrom(deleted, 'the main screen gone');
  const unlockScreen = await window.firstScreen();
  // The screen's two controls, the field and "Entsperren", go round both ways.
  const onUnlock = await person.press('Tab');
  await person.press('Tab');
  await person.sees(unlockScreen, 'Tab past "Entsperren" back on the field');
  await person.press('shift+Tab');
  await person.sees(onUnlock, 'Shift+Tab past the field on "Entsperren"');
  await person.press('Tab');
  await person.type(master);
  window.key('Return');
  const unlocked = await window.changedFrom(unlockScreen, 'the main screen after unlock');
  // The search field has the focus, with the search kept through the lock: the list is empty
  // until another search finds the login again, six presses on.
  window.key('ctrl+a');
  const foundAgain = await person.type('süd');
  assert.ok(!samePicture(foundAgain, unlocked));
  await person.press('Tab', 6);
  window.key('Return');
  await window.changedFrom(foundAgain, 'the login shown after the unlock');
  await window.stop();

  step('what the vault holds');
  // Read under a driver: the edited login alone, with what was typed into it.
  const { session } = await startProgram(t, place);
  await session.find(heading('Entsperren'), SLOW);
  await session.type(byPlaceholder('Master-Passwort'), master);
  await session.click(button('Entsperren'));
  const rows = () => session.evaluate(() => [...document.querySelectorAll('.row .row-title')].map((e) => e.textContent.trim()));
  await withPictureOnFailure(place, 'qh-keyboard-flow', async () => {
    await until('the list', async () => (await rows()).length > 0, SLOW);
    assert.deepEqual(await rows(), ['Werkbank Süd']);
    await session.click(row('Werkbank Süd'));
    const shown = (label) => `//div[contains(@class,'field')][span[@class='label' and normalize-space()='${label}']]//span[contains(@class,'mono')]`;
    assert.equal(await session.text(shown('Benutzername'), SLOW), 'ada');
    await session.click(`//button[@aria-label='Passwort zeigen']`);
    await until('the saved password shown', async () => (await session.text(shown('Passwort'))) === password, SLOW);
  });
});
