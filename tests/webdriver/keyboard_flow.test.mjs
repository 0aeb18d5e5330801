// A person with the keyboard alone at the real window, no WebDriver session attached: set up a
// vault, add a login and a one-time code, find, copy, edit, switch tabs, delete, lock and unlock,
// moving with Tab and Shift+Tab past both ends of the page. Each step is told apart by the
// window's pictures; what was copied is read from the clipboard; at the end the window is opened
// again under a driver to read what the vault holds.
//
// Way-finding: the main screen's header comes first in the page, so Tab from the page's last
// control (or from nothing focused) lands on its first tab "Tresor"; seen in the header's band
// of the picture, which shows a focus ring only while a header control has the focus, it is the
// one place a person can always find again, whatever had the focus before. From there the
// controls follow in a known order:
//   Tresor, 2FA, Suchen, ☁ Mit Lumetra anmelden, Sperren, ＋ Login, ＋ 2FA, ＋ Notiz, the rows,
//   then the right pane's controls.
//
// Not yet among the registered window tests: the edit step's title lands one control early
// (the vault ends with the title unchanged), to be settled with the page's focus after actions.
//
//   QH_PROGRAM=out/dev/bin/quillhaven node --test tests/webdriver/keyboard_flow.test.mjs
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { KeyboardWindow, samePicture } from '../lib/keyboard_window.mjs';
import { button, byPlaceholder, heading, row } from '../lib/page_xpaths.mjs';
import { until } from '../lib/poll.mjs';
import { openDisplay, SLOW, withPictureOnFailure, selectionText, sameScreen, startProgram, windowPixels } from '../lib/window_steps.mjs';

let place;

before(async () => {
  place = await openDisplay('qh-keyboard-flow-');
});

after(() => place?.close());

const master = 'Nur-Tasten-Weg-31';
const password = 'Werk-Bank-Pass-9';
const secret = 'JBSWY3DPEHPK3PXP';
// Tab presses from "Tresor".
const TO = { twoFactorTab: 1, search: 2, lock: 4, newLogin: 5, newTotp: 6, firstRow: 8 };
// In the right pane, after the rows shown: the editor's "Abbrechen", "Speichern", its title.
const editorFromRows = { cancel: 0, save: 1, title: 2 };
// The header's band of the window's picture.
const HEADER_ROWS = 56;

function header(picture, width) {
  return picture.subarray(0, HEADER_ROWS * width * 3);
}

class Person {
  constructor(window, width) {
    this.window = window;
    this.width = width;
  }

  // Presses Tab `times` times, each time waiting for the picture to show the move.
  async tab(times = 1, key = 'Tab') {
    let seen = await this.window.picture();
    for (let i = 0; i < times; i++) seen = await this.window.press(key, seen);
    return seen;
  }

  // Tab until the focus has left the header for the rest of the page and come round (past the
  // page's last control) to the first control, "Tresor".
  async toFirstControl() {
    let previous = header(await this.window.picture(), this.width);
    let inBody = false;
    for (let presses = 0; presses < 80; presses++) {
      const now = header(await this.tab(), this.width);
      if (inBody && !samePicture(now, previous)) return;
      // Two presses that left the header alike: the focus is below it.
      inBody = samePicture(now, previous);
      previous = now;
    }
    throw new Error('Tab never came round to the first control');
  }
}

const started = Date.now();
const step = (what) => console.log(`${Math.round((Date.now() - started) / 1000)} s: ${what}`);

test('a person sets up and uses a vault with the keyboard alone', async (t) => {
  const window = await KeyboardWindow.start(t, place);
  const width = Number(window.xdotool('getwindowgeometry', '--shell', window.id).match(/WIDTH=(\d+)/)[1]);
  const person = new Person(window, width);
  const setUp = await window.firstScreen();

  // Set-up: the first field has the focus; Tab to the second, Enter creates the vault.
  window.type(master);
  window.key('Tab');
  window.type(master);
  const typed = await window.picture();
  assert.ok(!samePicture(typed, setUp), 'the set-up fields show nothing typed');
  window.key('Return');
  const emptyMain = await window.changedFrom(typed, 'the main screen');

  step('A login');
  // A login, typed into the editor.
  await person.toFirstControl();
  await person.tab(TO.newLogin);
  window.key('Return');
  await window.changedFrom(emptyMain, 'the login editor');
  await person.toFirstControl();
  await person.tab(TO.firstRow + editorFromRows.title);
  window.type('Werkbank');
  await person.tab(2); // past "Favorit" to the user name
  window.type('ada');
  await person.tab(2); // past the e-mail to the password
  window.type(password);
  const loginTyped = await window.picture();
  await person.toFirstControl();
  await person.tab(TO.firstRow + editorFromRows.save);
  window.key('Return');
  const loginSaved = await window.changedFrom(loginTyped, 'the saved login');

  step('Its password copied');
  // Its password copied: the detail pane's last control is the password's "Kopieren", one
  // Shift+Tab before the first control.
  await person.toFirstControl();
  await person.tab(1, 'shift+Tab');
  window.key('Return');
  await until('the password on the clipboard', () => selectionText(place.display, 'clipboard') === password, 10_000);

  step('A one-time code from its secret');
  // A one-time code from its secret, behind one row now.
  await person.toFirstControl();
  await person.tab(TO.newTotp);
  window.key('Return');
  await window.changedFrom(loginSaved, 'the code editor');
  await person.toFirstControl();
  await person.tab(TO.firstRow + 1 + editorFromRows.title);
  window.type('Kasse');
  // Past "Favorit", "Entfernen", the otpauth link and "Übernehmen" to the secret.
  await person.tab(5);
  window.type(secret);
  const totpTyped = await window.picture();
  await person.toFirstControl();
  await person.tab(TO.firstRow + 1 + editorFromRows.save);
  window.key('Return');
  const bothSaved = await window.changedFrom(totpTyped, 'the saved code');

  step('The 2FA tab shows');
  // The 2FA tab shows the code's card; "Tresor" brings the list back.
  await person.toFirstControl();
  await person.tab(TO.twoFactorTab);
  window.key('Return');
  await window.changedFrom(bothSaved, 'the 2FA tab');
  await person.toFirstControl();
  window.key('Return');
  await until('the vault tab again', () => sameScreen(windowPixels(place.display), bothSaved), 10_000);

  step('Found by its title');
  // Found by its title, then edited: the search leaves one row.
  await person.toFirstControl();
  await person.tab(TO.search);
  window.type('werk');
  const found = await window.changedFrom(bothSaved, 'the search result');
  await person.tab(TO.firstRow - TO.search);
  window.key('Return');
  const selected = await window.changedFrom(found, 'the found entry');
  await person.tab(1); // "Bearbeiten"
  window.key('Return');
  await window.changedFrom(selected, 'the editor of the found entry');
  await person.toFirstControl();
  await person.tab(TO.firstRow + 1 + editorFromRows.title);
  window.key('ctrl+a');
  window.type('Werkbank Süd');
  const retitled = await window.picture();
  await person.toFirstControl();
  await person.tab(TO.firstRow + 1 + editorFromRows.save);
  window.key('Return');
  await window.changedFrom(retitled, 'the edited entry');

  step('the code entry found and deleted');
  // The code's entry found and deleted through its confirmation; its detail pane ends with
  // "Löschen" and the code.
  await person.toFirstControl();
  await person.tab(TO.search);
  const searching = await window.picture();
  window.key('ctrl+a');
  window.type('kasse');
  const kasse = await window.changedFrom(searching, 'the code entry found');
  await person.tab(TO.firstRow - TO.search);
  window.key('Return');
  const kasseSelected = await window.changedFrom(kasse, 'the code entry');
  await person.toFirstControl();
  await person.tab(2, 'shift+Tab');
  window.key('Return');
  // The confirmation is a window of its own; its default button deletes.
  await new Promise((resolve) => setTimeout(resolve, 1_500));
  window.key('Return');
  await window.changedFrom(kasseSelected, 'the list after the delete');

  step('Locked from the header');
  // Locked from the header, unlocked with the master password.
  await person.toFirstControl();
  await person.tab(TO.search);
  window.key('ctrl+a', 'BackSpace');
  await person.toFirstControl();
  const beforeLock = await person.tab(TO.lock);
  window.key('Return');
  const unlockScreen = await window.changedFrom(beforeLock, 'the unlock screen');
  window.type(master);
  window.key('Return');
  await window.changedFrom(unlockScreen, 'the main screen after unlock');
  await window.stop();

  step('What the vault holds');
  // What the vault holds, read under a driver: the edited login, no code entry.
  const { session } = await startProgram(t, place);
  await session.find(heading('Entsperren'), SLOW);
  await session.type(byPlaceholder('Master-Passwort'), master);
  await session.click(button('Entsperren'));
  await withPictureOnFailure(place, 'qh-keyboard-flow', () => session.find(row('Werkbank Süd'), SLOW));
  await session.gone(row('Kasse'));
  await session.gone(row('Werkbank'));
});
