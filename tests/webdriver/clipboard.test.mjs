// What the page copied leaves the clipboard with the lock, unless another program has put its
// own text there since; and what is selected in a password field is not offered as the X
// primary selection (the engine offers a mask character a letter, the password's length),
// while the page keeps its selection.
// Real pointer and keyboard on a private display, as in real_input.test.mjs.
//
//   QH_PROGRAM=out/dev/bin/quillhaven node --test tests/webdriver/clipboard.test.mjs
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { button, byPlaceholder, row } from '../lib/page_xpaths.mjs';
import { until } from '../lib/poll.mjs';
import {
  addLogin,
  copyPassword,
  createVault,
  lockByHand,
  openDisplay,
  selectionText,
  SLOW,
  startAgain,
  startProgram,
  typeInto,
  valueOf,
  withPictureOnFailure,
} from '../lib/window_steps.mjs';

let place;

before(async () => {
  place = await openDisplay('qh-clipboard-');
});

after(() => place?.close());

test('the lock withdraws the copied password, and leaves another program’s text alone', async (t) => {
  let { session, program } = await startProgram(t, place);
  const master = 'Schloss-Tür-Öl-8';
  const title = 'Bank Süd';
  const password = 'Kupfer-Zinn-93';
  await withPictureOnFailure(place, 'clipboard', async () => {
    let input = await createVault(session, place.display, master);
    await addLogin(session, input, title, password);

    await copyPassword(session, input, title, password);
    await lockByHand(input, program);
    assert.equal(selectionText(place.display, 'clipboard'), '', 'the copied password is still served after the lock');
    ({ session, program, input } = await startAgain(t, place, program));

    // The unlock screen's field typed, selected whole and typed over, twice: nothing of it goes
    // to PRIMARY, and the selection stays the page's, so that the new text replaces it.
    const field = byPlaceholder('Master-Passwort');
    await typeInto(session, input, field, 'Entwurf-eins');
    for (const next of ['Entwurf-zwei', master]) {
      input.key('ctrl+a');
      await new Promise((done) => setTimeout(done, 500));
      assert.equal(selectionText(place.display, 'primary'), '', 'the selected password field is offered as PRIMARY');
      input.type(next, 60);
      await until(`${next} in place of the selection`, async () => (await valueOf(session, field)) === next, SLOW)
        .catch(() => {});
      assert.equal(await valueOf(session, field), next);
    }
    input.key('Return');
    await session.find(row(title), SLOW);

    // Copied again, then another program takes the clipboard: its text is not ours to withdraw.
    await copyPassword(session, input, title, password);
    input.copyToClipboard('Einkaufsliste: Brot');
    await new Promise((done) => setTimeout(done, 300));
    await lockByHand(input, program);
    assert.equal(selectionText(place.display, 'clipboard'), 'Einkaufsliste: Brot');
  });
});
