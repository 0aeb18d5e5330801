// In the real window with no WebDriver session attached, Tab and Shift+Tab go round the page's
// controls on every screen: past the last control to the first one and before the first to the
// last one, never off the page (where no key would reach it any more). Each Tab must show a
// control of its own with the focus, none of them may look like the page with nothing focused,
// and Shift+Tab must visit the same controls in the opposite order.
//
//   QH_PROGRAM=out/dev/bin/quillhaven node --test tests/webdriver/focus_cycle.test.mjs
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { KeyboardWindow, differingPixels, samePicture } from '../lib/keyboard_window.mjs';
import { openDisplay } from '../lib/window_steps.mjs';

let place;

before(async () => {
  place = await openDisplay('qh-focus-cycle-');
});

after(() => place?.close());

const master = 'Kreis-Lauf-Taste-7';
// More than any screen has controls: a cycle not closed by then never closes.
const MOST_CONTROLS = 40;

// Goes round the controls of the screen shown: from nothing focused, Tab until the first
// control's picture comes back, then Shift+Tab once round the other way.
async function goesRound(window, screen) {
  // A click on the page's background leaves no control focused.
  window.clickBackground(30, 690);
  const unfocused = await window.picture();
  const forward = [await window.press('Tab', unfocused)];
  assert.ok(!samePicture(forward[0], unfocused), `${screen}: the first Tab focused nothing`);
  for (;;) {
    const next = await window.press('Tab', forward.at(-1));
    if (samePicture(next, forward[0])) break;
    assert.ok(!samePicture(next, unfocused), `${screen}: Tab ${forward.length + 1} left the page`);
    assert.ok(forward.length < MOST_CONTROLS, `${screen}: Tab never came back to the first control`);
    forward.push(next);
  }
  assert.ok(forward.length >= 2, `${screen}: only one control was reached`);
  for (let i = 0; i < forward.length; i++) {
    for (let j = i + 1; j < forward.length; j++) {
      assert.ok(!samePicture(forward[i], forward[j]), `${screen}: Tab ${i + 1} and ${j + 1} look alike`);
    }
  }
  // On the first control: Shift+Tab goes to the last one, then back through the others.
  let seen = forward[0];
  for (let step = 1; step <= forward.length; step++) {
    const expected = forward[(forward.length - step) % forward.length];
    seen = await window.press('shift+Tab', seen);
    assert.ok(
      samePicture(seen, expected),
      `${screen}: Shift+Tab ${step} is not control ${forward.length - step + 1} (${differingPixels(seen, expected)} pixels differ)`,
    );
  }
  console.log(`${screen}: ${forward.length} controls go round`);
  return forward.length;
}

test('Tab and Shift+Tab go round the set-up, main and unlock screens', async (t) => {
  let window = await KeyboardWindow.start(t, place);
  await window.firstScreen();
  await goesRound(window, 'set-up');

  // The keys still reach the page after going round: its fields take the master password.
  window.clickBackground(30, 690);
  window.key('Tab');
  window.type(master);
  window.key('Tab');
  window.type(master);
  const typed = await window.picture();
  window.key('Return');
  await window.changedFrom(typed, 'the main screen');
  await goesRound(window, 'main');

  await window.stop();
  window = await KeyboardWindow.start(t, place);
  await window.firstScreen();
  await goesRound(window, 'unlock');
  window.clickBackground(30, 690);
  window.key('Tab');
  window.type(master);
  const entered = await window.picture();
  window.key('Return');
  await window.changedFrom(entered, 'the unlocked main screen');
  await goesRound(window, 'main after unlock');
});
