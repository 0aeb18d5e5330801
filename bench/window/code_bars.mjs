// What the live codes cost where the window paints: the CPU time of the program's whole process
// tree (the program, its web process and its network process) in the real window, on the "2FA"
// tab with twenty cards, on the vault tab with an entry with a code selected (the detail pane's
// wide bar) and with nothing selected, beside what a locked window with its focused unlock field
// costs and what the first seconds after an unlock cost. Each program is measured on both paths:
// the one it chooses on this machine (here, without a GPU, the CPU path) and the GPU path that
// a user can ask for with settings (GTK's GL renderer, the page composited).
//
// And whether the bars show as they should, read from their painted widths at every animation
// frame on the "2FA" tab: where the page is asked for less motion, each bar takes the width of
// each code refresh at once and keeps it until the next; elsewhere each width change runs on the
// straight path (linear over 0.9 s from the refresh on).
//
//   scripts/with-keyring.sh node bench/window/code_bars.mjs [PROGRAM ...]
//
// Goals on the CPU path: the "2FA" tab and the selected entry each at most 10 % of one core, bars
// stepping once a refresh; on the GPU path bars within one device pixel of their path.
import { treeCpu } from '../../tests/lib/processes.mjs';
import { measurePrograms, openWindow, printLoad, showTab, unlock } from './window.mjs';

const CARDS = 20;
const SECONDS = 10;
const SETTLE_MS = 3000;
const UNLOCKED_SECONDS = 6;
// Well after the unlock screen has settled.
const LOCKED_WAIT_MS = 12_000;
const PATH_WATCH_MS = 4000;
const MOTION_MS = 900;
const CPU_GOAL = 10;

const PATHS = {
  'CPU path': {},
  'GPU path': { GSK_RENDERER: 'gl', WEBKIT_DISABLE_COMPOSITING_MODE: '0' },
};

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Samples the painted width of every bar at every animation frame for `ms`, and compares each
// with where it should be between two code refreshes. A refresh lands when the last answer of its
// run of totp_code calls arrives; from then on a stepped bar shows the refresh's width at once, a
// moving one the straight path from the width it had to the width it comes to rest at.
function watchBars(ms, motionMs) {
  const fills = [...document.querySelectorAll('.totp-card .bar-fill')];
  const frames = [];
  const started = performance.now();
  return new Promise((resolve) => {
    const frame = (now) => {
      frames.push({ now, widths: fills.map((fill) => fill.getBoundingClientRect().width) });
      if (now - started < ms) requestAnimationFrame(frame);
      else resolve(frames);
    };
    requestAnimationFrame(frame);
  }).then((frames) => {
    const reduced = matchMedia('(prefers-reduced-motion: reduce)').matches;
    const answers = window.bench.calls
      .filter((call) => call.cmd === 'totp_code' && call.answered > 0)
      .sort((a, b) => a.sent - b.sent);
    const landed = [];
    for (const call of answers) {
      const last = landed.at(-1);
      if (last && call.sent - last.sent < 200) last.at = Math.max(last.at, call.answered);
      else landed.push({ sent: call.sent, at: call.answered });
    }
    const refreshes = landed.map((run) => run.at).filter((at) => at > started && at < frames.at(-1).now);
    let worst = 0;
    let changes = 0;
    let intervals = 0;
    for (let r = 0; r + 1 < refreshes.length; r += 1) {
      const [from, until] = [refreshes[r], refreshes[r + 1]];
      const before = frames.filter((f) => f.now <= from).at(-1);
      const within = frames.filter((f) => f.now > from && f.now <= until);
      if (!before || within.length === 0) continue;
      intervals += 1;
      fills.forEach((_, bar) => {
        const start = before.widths[bar];
        const rest = within.at(-1).widths[bar];
        let shown = start;
        for (const f of within) {
          const progress = reduced ? 1 : Math.min(1, (f.now - from) / motionMs);
          const onPath = start + (rest - start) * progress;
          worst = Math.max(worst, Math.abs(f.widths[bar] - onPath) * devicePixelRatio);
          if (f.widths[bar] !== shown) changes += 1;
          shown = f.widths[bar];
        }
      });
    }
    return { reduced, worst, changesPerSecond: intervals ? changes / fills.length / intervals : 0, intervals, frames: frames.length, bars: fills.length };
  });
}

async function measurePath(program, env) {
  const opened = await openWindow(program, { entries: CARDS, step: 1, env });
  try {
    const { session, pid } = opened;
    await session.evaluate(() => document.querySelector('input[placeholder="Master-Passwort"]')?.focus());
    await sleep(LOCKED_WAIT_MS);
    const locked = await treeCpu(pid, SECONDS);

    await unlock(session);
    // A focused text field blinks its caret; the views are measured with nothing focused.
    await session.evaluate(() => document.activeElement?.blur());
    const unlocked = [];
    for (let s = 0; s < UNLOCKED_SECONDS; s += 1) unlocked.push((await treeCpu(pid, 1)).total);
    await sleep(SETTLE_MS);
    const idle = await treeCpu(pid, SECONDS);

    await session.evaluate(async () => {
      const { until } = window.bench;
      (await until('an entry', () => document.querySelector('.list .row'))).click();
      await until('its code', () => /\d/.test(document.querySelector('.totp-inline .totp-code')?.textContent ?? ''));
    });
    await sleep(SETTLE_MS);
    const entry = await treeCpu(pid, SECONDS);

    const cards = await showTab(session, '2FA');
    if (cards !== CARDS) throw new Error(`${cards} cards shown, not ${CARDS}`);
    await sleep(SETTLE_MS);
    const codes = await treeCpu(pid, SECONDS);
    const bars = await session.evaluate(watchBars, PATH_WATCH_MS, MOTION_MS);
    return { locked, unlocked, idle, entry, codes, bars };
  } finally {
    await opened.close();
  }
}

async function measure(program) {
  const byPath = {};
  for (const [path, env] of Object.entries(PATHS)) byPath[path] = await measurePath(program, env);
  return byPath;
}

// The goals of one program: on the CPU path both code views within the budget and the bars a
// step a refresh, on the GPU path the bars on their path.
function goalsMet(result) {
  const cpu = result['CPU path'];
  const gpu = result['GPU path'];
  const stepped = cpu.bars.reduced && cpu.bars.worst <= 1 && cpu.bars.intervals > 0 && cpu.bars.changesPerSecond <= 1;
  const smooth = !gpu.bars.reduced && gpu.bars.worst <= 1 && gpu.bars.intervals > 0;
  return cpu.codes.total <= CPU_GOAL && cpu.entry.total <= CPU_GOAL && stepped && smooth;
}

const share = ({ total, byName }) =>
  `${total.toFixed(1)} % (${Object.entries(byName)
    .filter(([, used]) => used >= 0.05)
    .map(([name, used]) => `${name} ${used.toFixed(1)} %`)
    .join(', ')})`;

const perSecond = (values) => values.map((v) => v.toFixed(0)).join(' ');

const results = await measurePrograms({
  measure,
  print(result) {
    for (const [path, r] of Object.entries(result)) {
      console.log(`  ${path}:`);
      console.log(`    locked, unlock field focused, ${SECONDS} s from ${LOCKED_WAIT_MS / 1000} s on: ${share(r.locked)}`);
      console.log(`    first ${UNLOCKED_SECONDS} s after the unlock, per second: ${perSecond(r.unlocked)} %`);
      console.log(`    vault tab, nothing selected, ${SECONDS} s: ${share(r.idle)}`);
      console.log(`    vault tab, an entry with a code selected, ${SECONDS} s: ${share(r.entry)}`);
      console.log(`    2FA tab with ${CARDS} cards, ${SECONDS} s: ${share(r.codes)}`);
      const { reduced, worst, changesPerSecond, intervals, frames, bars } = r.bars;
      console.log(
        `    bars (${reduced ? 'less motion asked for: a step a refresh' : 'moving'}): at most ${worst.toFixed(2)} device px off, ` +
          `${changesPerSecond.toFixed(1)} width changes a bar a refresh (${bars} bars, ${intervals} refreshes, ${frames} frames)`,
      );
    }
  },
  heading: `% of one core: 2FA tab / selected entry / idle vault tab / locked with focused field / first ${UNLOCKED_SECONDS} s after unlock, mean`,
  brief: (result) =>
    Object.entries(result)
      .map(
        ([path, r]) =>
          `${path} ${r.codes.total.toFixed(1)} / ${r.entry.total.toFixed(1)} / ${r.idle.total.toFixed(1)} / ` +
          `${r.locked.total.toFixed(1)} / ${(r.unlocked.reduce((a, b) => a + b, 0) / r.unlocked.length).toFixed(1)}`,
      )
      .join('   '),
});

console.log(
  `goals: on the CPU path the 2FA tab and the selected entry <= ${CPU_GOAL} % of one core each and the bars a step a refresh, ` +
    `on the GPU path the bars within 1 device px of their path: ${results.map((r) => (goalsMet(r) ? 'met' : 'MISSED')).join(', ')}`,
);
printLoad();
