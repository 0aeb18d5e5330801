// The wait after "Sperren": from the click on it to the painted unlock screen, its field focused,
// in the real window. In the desktop window the lock ends the page's web process and a new one
// paints the unlock screen, so the page that could time it is gone: the time is taken from the X
// server's pictures of the window, polled from the click on until one shows the unlock screen as
// it looks when the program starts (a caret's blink aside). A poll takes one picture (tens of
// milliseconds), which bounds the figure's precision. Where a new web process takes over, the
// time from the click to its start is printed too. Real pointer and keyboard.
//
//   scripts/with-keyring.sh node bench/window/lock_screen.mjs [PROGRAM ...]
//
// Goal: click to painted unlock screen <= 500 ms (median).
import { RealInput } from '../../tests/lib/real_input.mjs';
import { button } from '../../tests/lib/page_xpaths.mjs';
import { sameScreen, webProcesses, windowPixels } from '../../tests/lib/window_steps.mjs';
import { measurePrograms, openWindow, PASSWORD, printLoad, summary, unlock } from './window.mjs';

const RUNS = 6;
const GOAL_MS = 500;

const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

// The time at which the first picture for which `wanted` holds was asked for; `between` runs
// between two pictures.
async function firstPicture(display, wanted, limitMs = 30_000, between = () => {}) {
  const start = performance.now();
  for (;;) {
    const asked = performance.now();
    if (wanted(windowPixels(display))) return asked;
    if (asked - start > limitMs) throw new Error('the screen did not come');
    between();
  }
}

async function measure(program) {
  const window = await openWindow(program, { entries: 50, step: 5, realInput: true });
  try {
    const { session, display } = window;
    await sleep(1000);
    const unlockScreen = windowPixels(display);
    const input = await RealInput.attach(session, display);
    await unlock(session);
    const lockButton = await input.centreOf(button('Sperren'));
    const times = [];
    const processStarts = [];
    for (let run = 0; run < RUNS; run++) {
      if (run > 0) {
        // The new page's field has the focus: typed without a click.
        input.type(PASSWORD, 20);
        input.key('Return');
        await firstPicture(display, (now) => !sameScreen(now, unlockScreen), 60_000);
      }
      await sleep(1500);
      input.xdotool('mousemove', '--window', input.window, lockButton.x, lockButton.y);
      const pages = webProcesses(window.pid);
      let started;
      const clicked = performance.now();
      input.xdotool('click', '1');
      const lookForNewProcess = () => {
        if (started === undefined && webProcesses(window.pid).some((pid) => !pages.includes(pid))) started = performance.now();
      };
      const shown = await firstPicture(display, (now) => sameScreen(now, unlockScreen), 30_000, lookForNewProcess);
      times.push(shown - clicked);
      if (started !== undefined) processStarts.push(started - clicked);
      await sleep(1000);
    }
    return { times, processStarts };
  } finally {
    await window.close().catch(() => {});
  }
}

const results = await measurePrograms({
  measure,
  print: ({ times, processStarts }) => {
    console.log(`  click on "Sperren" to the painted unlock screen: ${summary(times)}`);
    if (processStarts.length > 0) console.log(`    click to the new web process seen: ${summary(processStarts)}`);
  },
  heading: `click to painted unlock screen, goal <= ${GOAL_MS} ms`,
  brief: ({ times }) => summary(times),
});
printLoad();
if (results.some(({ times }) => times.length === 0)) process.exitCode = 1;
