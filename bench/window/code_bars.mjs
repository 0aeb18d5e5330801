// What the "2FA" tab costs while it shows twenty cards, whose time bars move once a second, beside
// what the vault tab costs: the CPU time of the program's whole process tree (the program, its web
// process and its network process) over ten seconds on each tab, in the real window. And whether
// the bars still move as they should: at every frame painted over a few seconds, each bar's right
// edge lies within one device pixel of the straight path of its width change (linear over 0.9 s).
//
//   scripts/with-keyring.sh node bench/window/code_bars.mjs [PROGRAM ...]
//
// Goals: the 2FA tab's process tree at most 10 % of one core; no painted bar more than one device
// pixel off its path.
import { measurePrograms, openWindow, printLoad, showTab, treeCpu, unlock } from './window.mjs';

const CARDS = 20;
const SECONDS = 10;
const SETTLE_MS = 5000;
const PATH_WATCH_MS = 4000;
const CPU_GOAL = 10;

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Samples every bar at every animation frame for `ms`: how far its painted width is from the
// straight path of its running width change, in device pixels. The bar keeps the change it is on
// (from, to in percent, when it began) on its element.
function watchBarPaths(ms) {
  const fills = [...document.querySelectorAll('.totp-card .bar-fill')];
  const motionMs = 900;
  let worst = 0;
  let frames = 0;
  let changes = 0;
  const seen = new Set();
  return new Promise((resolve) => {
    const end = performance.now() + ms;
    const frame = (now) => {
      frames += 1;
      for (const fill of fills) {
        const motion = fill.barMotion;
        if (!motion) continue;
        if (!seen.has(motion)) {
          seen.add(motion);
          changes += 1;
        }
        const track = fill.parentElement.getBoundingClientRect().width;
        const progress = Math.min(1, Math.max(0, (now - motion.since) / motionMs));
        const onPath = ((motion.from + (motion.to - motion.from) * progress) / 100) * track;
        const painted = fill.getBoundingClientRect().width;
        worst = Math.max(worst, Math.abs(painted - onPath) * devicePixelRatio);
      }
      if (performance.now() < end) requestAnimationFrame(frame);
      else resolve({ worst, frames, changes, bars: fills.length });
    };
    requestAnimationFrame(frame);
  });
}

async function measure(program) {
  const window = await openWindow(program, { entries: CARDS, step: 1 });
  try {
    await unlock(window.session);
    // A focused text field costs a share of a core of its own in this engine (its caret), whatever
    // else the page does; both tabs are measured with nothing focused.
    await window.session.evaluate(() => document.activeElement?.blur());
    await sleep(SETTLE_MS);
    const vault = await treeCpu(window.pid, SECONDS);
    const cards = await showTab(window.session, '2FA');
    if (cards !== CARDS) throw new Error(`${cards} cards shown, not ${CARDS}`);
    await sleep(SETTLE_MS);
    const codes = await treeCpu(window.pid, SECONDS);
    const path = await window.session.evaluate(watchBarPaths, PATH_WATCH_MS);
    return { vault, codes, path };
  } finally {
    await window.close();
  }
}

const share = ({ total, byName }) =>
  `${total.toFixed(1)} % (${Object.entries(byName)
    .filter(([, used]) => used >= 0.05)
    .map(([name, used]) => `${name} ${used.toFixed(1)} %`)
    .join(', ')})`;

const results = await measurePrograms({
  measure,
  print(result) {
    console.log(`  vault tab, ${SECONDS} s: process tree ${share(result.vault)} of one core`);
    console.log(`  2FA tab with ${CARDS} cards, ${SECONDS} s: process tree ${share(result.codes)} of one core`);
    const { worst, frames, changes, bars } = result.path;
    console.log(`  bars off their path: at most ${worst.toFixed(2)} device px (${bars} bars, ${changes} width changes, ${frames} frames)`);
  },
  heading: '2FA tab / vault tab, % of one core',
  brief: (result) => `${result.codes.total.toFixed(1)} / ${result.vault.total.toFixed(1)}`,
});
const met = results.every((r) => r.codes.total <= CPU_GOAL && r.path.worst <= 1 && r.path.changes > 0);
console.log(`goals: 2FA tab <= ${CPU_GOAL} % of one core, bars within 1 device px of their path: ${met ? 'met' : 'MISSED'}`);
printLoad();
