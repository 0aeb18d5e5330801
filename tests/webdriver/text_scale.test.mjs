// The real window's page follows the desktop's text size as the toolkit's own text does: an
// XSETTINGS daemon on the display (as a desktop's settings daemon) sets Xft/DPI, and the page's
// CSS viewport shrinks by that factor (its layout grows as a whole), at start-up and when the
// setting changes while the window is open. Ctrl+plus, Ctrl+minus and Ctrl+0 zoom on top of it,
// never past twice the page's size.
//
//   QH_PROGRAM=out/dev/bin/quillhaven node --test tests/webdriver/text_scale.test.mjs
import { spawn } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { heading } from '../lib/page_xpaths.mjs';
import { until } from '../lib/poll.mjs';
import { RealInput } from '../lib/real_input.mjs';
import { openDisplay, SLOW, startProgram } from '../lib/window_steps.mjs';

let place;
let daemon;
let settings;

// The desktop's text resolution as the toolkit reads it: 1024ths of a dot per inch.
function setDesktopDpi(dpi) {
  writeFileSync(settings, `Xft/DPI ${dpi * 1024}\n`);
  if (daemon) {
    daemon.kill('SIGHUP'); // it reads its file again and tells the clients
  } else {
    daemon = spawn('xsettingsd', ['--config', settings], {
      env: { ...process.env, DISPLAY: place.display },
      stdio: 'ignore',
    });
  }
}

before(async () => {
  place = await openDisplay('qh-text-scale-');
  settings = join(place.data, 'xsettingsd.conf');
});

after(() => {
  daemon?.kill('SIGTERM');
  place?.close();
});

// The width of the page's viewport in CSS pixels.
function viewportWidth(session) {
  return session.evaluate(() => innerWidth);
}

// Waits until the page is drawn `factor` times its size in the window's width of `pixels`.
async function scaledBy(session, factor, pixels) {
  const expected = pixels / factor;
  try {
    return await until(
      `the page at ${factor} x`,
      async () => {
        return Math.abs((await viewportWidth(session)) - expected) <= 1;
      },
      SLOW,
    );
  } catch (error) {
    assert.fail(`${error.message}: the view is ${await viewportWidth(session)} CSS pixels wide, not ${expected}`);
  }
}

test('the page grows with the desktop text size, at start and live, and zooms with the keys within twice its size', async (t) => {
  setDesktopDpi(192);
  const { session } = await startProgram(t, place);
  await session.find(heading('Vault einrichten'), SLOW);
  const input = await RealInput.attach(session, place.display);
  // The view fills the window's width; its pixels are the screen's.
  const pixels = input.geometry().WIDTH;
  await scaledBy(session, 2, pixels);

  setDesktopDpi(144);
  await scaledBy(session, 1.5, pixels);

  input.key('ctrl+plus');
  await scaledBy(session, 1.5 * 1.1, pixels);
  input.key('ctrl+plus');
  await scaledBy(session, 1.5 * 1.25, pixels);
  // 1.5 × 1.5 would be more than twice the page's size.
  input.key('ctrl+plus');
  await new Promise((resolve) => setTimeout(resolve, 500));
  await scaledBy(session, 1.5 * 1.25, pixels);
  input.key('ctrl+0');
  await scaledBy(session, 1.5, pixels);
  input.key('ctrl+minus');
  await scaledBy(session, 1.5 * 0.9, pixels);

  // The user's own step stays on top of the desktop's new size...
  setDesktopDpi(96);
  await scaledBy(session, 0.9, pixels);
  input.key('ctrl+0', 'ctrl+plus', 'ctrl+plus');
  await scaledBy(session, 1.25, pixels);
  // ...as far as the page's layout holds: at twice the size from the desktop alone, none is left.
  setDesktopDpi(192);
  await scaledBy(session, 2, pixels);
});
