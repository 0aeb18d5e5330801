// The real window with a large vault: 10,000 entries, 200 of them with a one-time code. Three waits
// a user has:
//   - from the click on "Entsperren" to the frame that shows the entry list, against the unlock
//     command's own time (the key derivation, which no page work can shorten);
//   - from one keystroke in the search field to the frame that shows the filtered list;
//   - one run of the once-a-second code refresh on the "2FA" tab, from its first request to the
//     frame that shows the new codes and bars.
// The times are taken in the page, with the page's own clock: at the event, and at the second
// animation frame after the DOM change, when the frame holding the change has been painted and
// handed on. The unlock command's time is its round trip as the page waits for it.
//
//   scripts/with-keyring.sh node bench/window/large_vault.mjs [PROGRAM ...]
//
// Goals: unlock click to list painted <= unlock command + 300 ms; search keystroke to filtered list
// painted <= 50 ms; code refresh run <= 100 ms (medians).
import { PASSWORD, measurePrograms, median, openWindow, printLoad, summary } from './window.mjs';

const ENTRIES = 10_000;
const WITH_CODE = 200;
const UNLOCK_RUNS = 5;
const SEARCH_RUNS = 15;
const REFRESH_RUNS = 8;
const UNLOCK_GOAL_MS = 300;
const SEARCH_GOAL_MS = 50;
const REFRESH_GOAL_MS = 100;
// One letter, as a user starts a search: it keeps 1,500 of the 10,000 entries (Bank, Kino, Kasse)
// and changes the rows in view.
const SEARCH_KEY = 'k';

// Waits for the unlock screen, types the password, clicks "Entsperren" and waits for the frame
// that shows the rows of the list.
async function unlockOnce(password) {
  const { until, painted, button, type, calls } = window.bench;
  type(await until('the unlock field', () => document.querySelector('input[placeholder="Master-Passwort"]')), password);
  const unlock = await until('the unlock button', () => button('Entsperren'));
  const from = calls.length;
  let listed;
  const shown = new Promise((resolve) => {
    const observer = new MutationObserver(() => {
      if (!document.querySelector('.list .row')) return;
      observer.disconnect();
      listed = performance.now();
      resolve(painted());
    });
    observer.observe(document.body, { childList: true, subtree: true });
  });
  const clicked = performance.now();
  unlock.click();
  const frame = await shown;
  const command = calls.slice(from).find((c) => c.cmd === 'unlock_vault');
  const listing = calls.slice(from).find((c) => c.cmd === 'list_items');
  if (!command || !listing) throw new Error(`the list showed without unlock_vault and list_items`);
  return {
    painted: frame - clicked,
    command: command.answered - command.sent,
    listing: listing.answered - listing.sent,
    listed: listed - clicked,
  };
}

// Types `text` into the search field (or empties it) and waits for the frame that shows the list
// that follows; checks that every row built matches.
async function search(text) {
  const { until, painted, type } = window.bench;
  const field = await until('the search field', () => document.querySelector('input.search'));
  const list = document.querySelector('.list');
  let changedAt;
  const changed = new Promise((resolve) => {
    const observer = new MutationObserver(() => {
      observer.disconnect();
      changedAt = performance.now();
      resolve(painted());
    });
    observer.observe(list, { childList: true, subtree: true, characterData: true });
  });
  const typed = performance.now();
  type(field, text);
  const frame = await changed;
  const rows = [...list.querySelectorAll('.row')];
  const wrong = rows.filter((row) => !row.textContent.toLowerCase().includes(text.toLowerCase())).length;
  if (rows.length === 0 || wrong > 0) throw new Error(`${rows.length} rows, ${wrong} not matching ${text}`);
  return { painted: frame - typed, changed: changedAt - typed, rows: rows.length };
}

// Opens the "2FA" tab and watches `runs` runs of the code refresh: a run asks for the codes in a
// fixed order, starting with the same id, and ends with the frame after the cards changed once its
// last answer was in. The first run watched is the first whose start is seen.
async function watchRefreshRuns(runs) {
  const { until, painted, button, calls } = window.bench;
  (await until('the 2FA tab', () => button('2FA'))).click();
  await until('cards with codes', () => {
    const codes = [...document.querySelectorAll('.totp-code')];
    return codes.length > 0 && codes.every((code) => /\d/.test(code.textContent));
  });
  const grid = document.querySelector('.auth-grid');
  const frames = [];
  const observer = new MutationObserver(() => {
    const at = performance.now();
    painted().then((frame) => frames.push({ at, frame }));
  });
  observer.observe(grid, { attributes: true, childList: true, subtree: true, characterData: true });
  const from = calls.length;
  const codeCalls = () => calls.slice(from).filter((c) => c.cmd === 'totp_code');
  // A run's first request: one sent while no other code request waited for its answer.
  const first = (
    await until('the start of a refresh run', () =>
      codeCalls().find((c, i, all) => i > 0 && all.slice(0, i).every((before) => before.answered > 0 && before.answered <= c.sent)),
    )
  ).id;
  const result = [];
  for (let run = 0; run < runs; ++run) {
    // A run is complete once the next one has started and every answer of its own is in.
    const own = await until(`run ${run}`, () => {
      const asked = codeCalls();
      const starts = asked.map((c, i) => (c.id === first ? i : -1)).filter((i) => i >= 0);
      if (starts.length < run + 2) return null;
      const mine = asked.slice(starts[run], starts[run + 1]);
      return mine.every((c) => c.answered > 0) && { mine, next: asked[starts[run + 1]] };
    }, 20_000);
    const start = own.mine[0].sent;
    const answered = Math.max(...own.mine.map((c) => c.answered));
    const frame = await until(`the cards after run ${run}`, () => frames.find((f) => f.at >= answered), 5000);
    result.push({
      run: frame.frame - start,
      requests: answered - start,
      asked: own.mine.length,
      overlapped: own.next.sent < answered,
    });
  }
  observer.disconnect();
  return result;
}

async function measure(program) {
  const open = () => openWindow(program, { entries: ENTRIES, step: ENTRIES / WITH_CODE });
  let window = await open();
  try {
    const unlocks = [];
    for (let run = 0; run < UNLOCK_RUNS; ++run) {
      // A lock ends the page's web process and the driver's session with it: each unlock runs in
      // a program started anew, as the page after a lock is a new one too.
      if (run > 0) {
        await window.close();
        window = await open();
      }
      unlocks.push(await window.session.evaluate(unlockOnce, PASSWORD));
    }
    const narrowed = [];
    const emptied = [];
    for (let run = 0; run < SEARCH_RUNS; ++run) {
      narrowed.push(await window.session.evaluate(search, SEARCH_KEY));
      emptied.push(await window.session.evaluate(search, ''));
    }
    const refreshes = await window.session.evaluate(watchRefreshRuns, REFRESH_RUNS);
    return { unlocks, narrowed, emptied, refreshes };
  } finally {
    await window.close();
  }
}

const figures = (r) => ({
  beyond: median(r.unlocks.map((u) => u.painted - u.command)),
  typed: median(r.narrowed.map((s) => s.painted)),
  cleared: median(r.emptied.map((s) => s.painted)),
  refresh: median(r.refreshes.map((f) => f.run)),
});
const results = await measurePrograms({
  measure,
  print(r) {
    console.log(`  unlock click to list painted: ${summary(r.unlocks.map((u) => u.painted))}`);
    console.log(`    unlock command (round trip): ${summary(r.unlocks.map((u) => u.command))}`);
    console.log(`    beyond the unlock command: ${summary(r.unlocks.map((u) => u.painted - u.command))}`);
    console.log(`    list_items (round trip): ${summary(r.unlocks.map((u) => u.listing))}`);
    console.log(`  search keystroke to filtered list painted (${r.narrowed[0].rows} rows built): ${summary(r.narrowed.map((s) => s.painted))}`);
    console.log(`    emptying the search to full list painted: ${summary(r.emptied.map((s) => s.painted))}`);
    console.log(`  code refresh run, first request to cards painted: ${summary(r.refreshes.map((f) => f.run))}`);
    console.log(`    its ${r.refreshes[0].asked} requests, first sent to last answered: ${summary(r.refreshes.map((f) => f.requests))}`);
    if (r.refreshes.some((f) => f.overlapped)) console.log('    (runs overlapped: a run started while another waited)');
  },
  heading: 'medians: unlock beyond its command / search keystroke / emptied search / code refresh run',
  brief(r) {
    const f = figures(r);
    return `${f.beyond.toFixed(1)} / ${f.typed.toFixed(1)} / ${f.cleared.toFixed(1)} / ${f.refresh.toFixed(1)} ms`;
  },
});
console.log(`vault: ${ENTRIES} entries, ${WITH_CODE} with a one-time code, default key derivation costs`);
const met = results.every((r) => {
  const f = figures(r);
  return f.beyond <= UNLOCK_GOAL_MS && f.typed <= SEARCH_GOAL_MS && f.cleared <= SEARCH_GOAL_MS && f.refresh <= REFRESH_GOAL_MS;
});
console.log(
  `goals: unlock click to list painted <= unlock command + ${UNLOCK_GOAL_MS} ms; search keystroke <= ${SEARCH_GOAL_MS} ms; ` +
    `code refresh run <= ${REFRESH_GOAL_MS} ms (medians): ${met ? 'met' : 'MISSED'}`,
);
printLoad();
