// A vault of 2,000 entries that all carry a one-time code, in the real window: the page asks the
// native side for every code once a second. Whether that work leaves the window responsive and
// the codes fresh:
//   - a click on a row of the vault tab, to the frame that shows the entry in the detail pane;
//   - how late the shown code changes after its period has ended (the native side computes codes
//     from the system clock, periods of 30 s start at whole multiples of 30 s);
//   - the code refresh runs: how long one takes, whether one ever started while another still
//     waited for answers.
//
//   scripts/with-keyring.sh node bench/window/many_codes.mjs [PROGRAM ...]
//
// Goals: row click to painted entry <= 100 ms (median; slowest printed beside it); the code at most
// one second late; no two runs at once.
import { measurePrograms, median, openWindow, printLoad, summary, unlock } from './window.mjs';

const ENTRIES = 2000;
const CLICKS = 12;
const CLICK_GOAL_MS = 100;
const LATE_GOAL_MS = 1000;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Clicks the `n`-th row in view and resolves with the time to the frame that shows its entry.
async function clickRow(n) {
  const { until, painted } = window.bench;
  const rows = [...document.querySelectorAll('.list .row:not(.sel)')];
  const row = rows[n % rows.length];
  const title = row.querySelector('.row-title').textContent.replace(/^★ /, '');
  const shown = () => document.querySelector('.detail h2 bdi, .detail h2')?.textContent.endsWith(title);
  const from = window.bench.calls.length;
  const clicked = performance.now();
  row.click();
  await until(`the entry ${title}`, shown, 20_000);
  const frame = await painted();
  const read = window.bench.calls.slice(from).find((c) => c.cmd === 'get_item');
  return { painted: frame - clicked, command: read.answered - read.sent, sent: read.sent - clicked };
}

// Waits until the detail pane's code changes and resolves with how long after the start of its
// period that was.
async function codeLateness() {
  const { until } = window.bench;
  const codeText = () => document.querySelector('.detail .totp-code')?.textContent;
  const before = await until('a code in the detail pane', () => /\d/.test(codeText() ?? '') && codeText());
  await until('the next code', () => codeText() !== before, 40_000);
  return Date.now() % 30_000;
}

// The refresh runs since the last entry was opened: a run starts with the request for the selected
// entry, which every run asks first and once; it ends with the last answer before the next run's
// start.
function refreshRuns() {
  const all = window.bench.calls;
  const opened = all.findLastIndex((c) => c.cmd === 'get_item');
  const first = all[opened].id;
  const calls = all.slice(opened).filter((c) => c.cmd === 'totp_code' && c.answered > 0);
  const starts = calls.map((c, i) => (c.id === first ? i : -1)).filter((i) => i >= 0);
  const runs = [];
  for (let k = 0; k + 1 < starts.length; ++k) {
    const own = calls.slice(starts[k], starts[k + 1]);
    const ended = Math.max(...own.map((c) => c.answered));
    runs.push({ took: ended - own[0].sent, overlapped: calls[starts[k + 1]].sent < ended });
  }
  let open = 0;
  let mostOpen = 0;
  const events = calls.flatMap((c) => [[c.sent, 1], [c.answered, -1]]).sort((a, b) => a[0] - b[0] || a[1] - b[1]);
  for (const [, change] of events) mostOpen = Math.max(mostOpen, (open += change));
  return { runs, mostOpen };
}

async function measure(program) {
  const window = await openWindow(program, { entries: ENTRIES, step: 1 });
  try {
    await unlock(window.session);
    await window.session.evaluate(() => document.activeElement?.blur());
    await sleep(3000);
    const clicks = [];
    for (let n = 0; n < CLICKS; ++n) {
      clicks.push(await window.session.evaluate(clickRow, n));
      // Clicks fall at different points of the refresh's second.
      await sleep(700 + ((n * 311) % 500));
    }
    const late = await window.session.evaluate(codeLateness);
    const { runs, mostOpen } = await window.session.evaluate(refreshRuns);
    return { clicks, late, runs, mostOpen };
  } finally {
    await window.close();
  }
}

const painted = (result) => result.clicks.map((c) => c.painted);
const results = await measurePrograms({
  measure,
  print(result) {
    const took = result.runs.map((r) => r.took);
    console.log(`  row click to entry painted: ${summary(painted(result))}`);
    console.log(`    its get_item (round trip): ${summary(result.clicks.map((c) => c.command))}`);
    console.log(`  code shown ${result.late.toFixed(0)} ms after its period began`);
    console.log(
      `  refresh runs: ${took.length ? summary(took) : 'none complete'}; ` +
        `${result.runs.filter((r) => r.overlapped).length} started while another waited; ` +
        `at most ${result.mostOpen} code requests open at once`,
    );
  },
  heading: 'row click painted, median / slowest; code late',
  brief: (result) =>
    `${median(painted(result)).toFixed(1)} / ${Math.max(...painted(result)).toFixed(1)} ms; ${result.late.toFixed(0)} ms`,
});
const met = results.every(
  (r) => median(painted(r)) <= CLICK_GOAL_MS && r.late <= LATE_GOAL_MS && r.runs.every((run) => !run.overlapped),
);
console.log(
  `goals: row click painted <= ${CLICK_GOAL_MS} ms (median), code <= ${LATE_GOAL_MS} ms late, no two runs at once: ${met ? 'met' : 'MISSED'}`,
);
printLoad();
