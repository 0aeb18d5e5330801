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
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { button, byPlaceholder, heading, row } from '../lib/page_xpaths.mjs';
import { until } from '../lib/poll.mjs';
import { RealInput } from '../lib/real_input.mjs';
import {
  addLogin,
  copyPassword,
  createVault,
  ended,
  lockByHand,
  openDisplay,
  sameScreen,
  selectionText,
  SLOW,
  startAgain,
  startProgram,
  unlock,
  webProcesses,
  windowPixels,
  withPictureOnFailure,
} from '../lib/window_steps.mjs';

let place;

before(async () => {
  place = await openDisplay('qh-page-crash-');
});

after(() => place?.close());

function killWebProcesses(program) {
  const pids = webProcesses(program);
  assert.ok(pids.length > 0, 'no web process to kill');
  for (const pid of pids) process.kill(pid, 'SIGKILL');
}

test('a killed web process locks the vault and brings the page back at the unlock screen', async (t) => {
  let { session, program } = await startProgram(t, place);
  const master = 'Absturz-Probe-Öl-7';
  const title = 'Werkstatt Nord';
  const password = 'Zahnrad-Kette-41';
  await withPictureOnFailure(place, 'page-crash', async () => {
    let input = await createVault(session, place.display, master);
    await addLogin(session, input, title, password);
    // A lock's new web process is no crash: it counts against none of the page's reloads.
    await lockByHand(input, program);

    // The two screens as they look, and where the unlock screen's field lies.
    ({ session, program, input } = await startAgain(t, place, program));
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

test('a page that keeps dying is not loaded for ever: the fourth death in a minute ends the program, locks not counted', async (t) => {
  const { session, program } = await startProgram(t, place);
  await withPictureOnFailure(place, 'page-crash-loop', async () => {
    await session.find(heading('Entsperren'), SLOW);
    await new Promise((done) => setTimeout(done, 500));
    const unlockScreen = windowPixels(place.display);
    const input = await RealInput.attach(session, place.display);
    await unlock(session, input, 'Absturz-Probe-Öl-7', 'Werkstatt Nord');

    // Three locks first, each with its new web process: none of them counts as a death.
    const lockButton = await input.centreOf(button('Sperren'));
    await lockByHand(input, program);
    for (let lock = 2; lock <= 3; lock++) {
      await until(`the unlock screen before lock ${lock}`, async () =>
        sameScreen(windowPixels(place.display), unlockScreen), SLOW);
      input.type('Absturz-Probe-Öl-7', 60);
      input.key('Return');
      await until(`the entry list before lock ${lock}`, async () =>
        !sameScreen(windowPixels(place.display), unlockScreen), SLOW);
      await new Promise((done) => setTimeout(done, 500));
      const before = webProcesses(program);
      input.xdotool('mousemove', '--window', input.window, lockButton.x, lockButton.y);
      input.xdotool('click', '1');
      await until(`a new web process after lock ${lock}`, async () =>
        webProcesses(program).some((pid) => !before.includes(pid)), SLOW);
    }
    await until('the unlock screen after the locks', async () =>
      sameScreen(windowPixels(place.display), unlockScreen), SLOW);
    // Each kill waits for a page that paints: the view keeps the dead page's last picture, and a
    // web process killed while the engine still starts it takes the program down with the
    // engine's own abort, before the page could count a death. The picture changes when the
    // page paints the dots typed into its field, or a new page its first frame.
    const pagePaints = async (death) => {
      const shown = windowPixels(place.display);
      await until(`a page that paints before death ${death}`, async () => {
        input.type('x', 60);
        return !windowPixels(place.display).equals(shown);
      }, SLOW);
    };
    for (let death = 1; death <= 3; death++) {
      await pagePaints(death);
      const before = webProcesses(program);
      killWebProcesses(program);
      await until(`a new web process after death ${death}`, async () =>
        webProcesses(program).some((pid) => !before.includes(pid)), SLOW);
      await until(`the unlock screen after death ${death}`, async () =>
        sameScreen(windowPixels(place.display), unlockScreen), SLOW);
    }
    await pagePaints(4);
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
