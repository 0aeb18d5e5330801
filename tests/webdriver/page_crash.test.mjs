// A web process that dies while the vault is open (killed outright, as a crash ends it): the
// vault is locked, the page comes back at the unlock screen, what it had copied is gone from
// the clipboard, and the vault opens again with its entries. A second death shortly after
// still ends at the unlock screen. Real pointer and keyboard on a private display.
//
// The engine ends a WebDriver session whose page's process dies, so from the first kill on the
// screens are told apart by the window's picture on the X server, and the fields are found
// where the page showed them before. A fresh program on the same folder at the end shows that
// the vault file is whole.
//
//   QH_PROGRAM=out/dev/bin/quillhaven node --test tests/webdriver/page_crash.test.mjs
import { readFileSync } from 'node:fs';
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { button, byPlaceholder, heading, row } from '../lib/page_xpaths.mjs';
import { until } from '../lib/poll.mjs';
import { childrenOf, commandOf, descendantsOf } from '../lib/processes.mjs';
import { RealInput } from '../lib/real_input.mjs';
import {
  addLogin,
  copyPassword,
  createVault,
  openDisplay,
  sameScreen,
  selectionText,
  SLOW,
  startProgram,
  unlock,
  windowPixels,
  withPictureOnFailure,
} from '../lib/window_steps.mjs';

let place;

before(async () => {
  place = await openDisplay('qh-page-crash-');
});

after(() => place?.close());

function processOf(driver) {
  const [program] = childrenOf(driver.pid).filter((child) => commandOf(child) === 'quillhaven');
  assert.ok(program, 'no program under the driver');
  return program;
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

// Whether the process has ended (a child its parent has not reaped yet included).
function ended(pid) {
  try {
    return readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].startsWith('Z');
  } catch {
    return true;
  }
}

// The driver loses its session with the page and then leaves the program running: it is ended
// here, and waited for, as the next test's program needs the data folder's lock.
function endWithTest(t, program) {
  t.after(async () => {
    try {
      process.kill(program, 'SIGTERM');
    } catch {}
    await until('the program ending', async () => ended(program));
  });
}

function killWebProcesses(program) {
  const pids = webProcesses(program);
  assert.ok(pids.length > 0, 'no web process to kill');
  for (const pid of pids) process.kill(pid, 'SIGKILL');
}

test('a killed web process locks the vault and brings the page back at the unlock screen', async (t) => {
  const { driver, session } = await startProgram(t, place);
  const program = processOf(driver);
  endWithTest(t, program);
  const master = 'Absturz-Probe-Öl-7';
  const title = 'Werkstatt Nord';
  const password = 'Zahnrad-Kette-41';
  await withPictureOnFailure(place, 'page-crash', async () => {
    const input = await createVault(session, place.display, master);
    await addLogin(session, input, title, password);

    // The two screens as they look, and where the unlock screen's field lies.
    await input.click(button('Sperren'));
    await session.find(heading('Entsperren'));
    const field = await input.centreOf(byPlaceholder('Master-Passwort'));
    await new Promise((done) => setTimeout(done, 500));
    const unlockScreen = windowPixels(place.display);
    await unlock(session, input, master, title);
    await new Promise((done) => setTimeout(done, 500));
    const entryList = windowPixels(place.display);
    assert.ok(!sameScreen(unlockScreen, entryList));
    await copyPassword(session, input, title, password);

    const shows = (screen) => async () => sameScreen(windowPixels(place.display), screen);
    const unlockByHand = async () => {
      input.xdotool('mousemove', '--window', input.window, field.x, field.y);
      input.xdotool('click', '1');
      input.type(master, 60);
      input.key('Return');
      await until('the entry list after unlocking', shows(entryList), SLOW);
    };

    killWebProcesses(program);
    await until('the unlock screen after the kill', shows(unlockScreen), SLOW);
    assert.equal(selectionText(place.display, 'clipboard'), '', 'the lost page’s copy is still on the clipboard');
    await unlockByHand();

    // At once again: the page still comes back.
    killWebProcesses(program);
    await until('the unlock screen after the second kill', shows(unlockScreen), SLOW);
    await unlockByHand();
  });
});

test('a page that keeps dying is not loaded for ever: the fourth death in a minute ends the program', async (t) => {
  const { driver, session } = await startProgram(t, place);
  const program = processOf(driver);
  endWithTest(t, program);
  await withPictureOnFailure(place, 'page-crash-loop', async () => {
    await session.find(heading('Entsperren'), SLOW);
    await new Promise((done) => setTimeout(done, 500));
    const unlockScreen = windowPixels(place.display);
    for (let death = 1; death <= 3; death++) {
      const before = webProcesses(program);
      killWebProcesses(program);
      await until(`a new web process after death ${death}`, async () =>
        webProcesses(program).some((pid) => !before.includes(pid)), SLOW);
      await until(`the unlock screen after death ${death}`, async () =>
        sameScreen(windowPixels(place.display), unlockScreen), SLOW);
    }
    killWebProcesses(program);
    await until('the program ending', async () => ended(program), SLOW);
  });
});

test('the vault file is whole after its pages were killed', async (t) => {
  const { session } = await startProgram(t, place);
  await withPictureOnFailure(place, 'page-crash-reopen', async () => {
    await session.find(heading('Entsperren'), SLOW);
    const input = await RealInput.attach(session, place.display);
    await unlock(session, input, 'Absturz-Probe-Öl-7', 'Werkstatt Nord');
    await session.find(row('Werkstatt Nord'));
  });
});
