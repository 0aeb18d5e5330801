// What the window benchmarks share: the program in its real GTK window on a private Xvfb, driven by
// WebKitWebDriver (tests/lib/webdriver.mjs) with a vault written for the run, the page probe
// that times painted frames and records every command the page sends, and the figures' summaries.
// The CPU time of the program's process tree (the program, its web process and its network
// process) comes from tests/lib/processes.mjs.
//
// The program must carry the automation mode: build the bench-window preset (release optimisation
// plus that mode, never shipped). Every benchmark takes the programs to measure as arguments
// (default out/bench-window/bin/quillhaven); given two, for instance a build from before a change
// and one from after it, it measures them in turns in one run and prints their figures side by side.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { loadavg, tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { childrenOf, commandOf } from '../../tests/lib/processes.mjs';
import { newSession, startDisplay, startDriver } from '../../tests/lib/webdriver.mjs';

export const root = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
export const PASSWORD = 'Korrekt-Pferd-Batterie-Heftklammer';

const config = JSON.parse(readFileSync(join(root, 'app', 'quillhaven.json'), 'utf8'));
const writer = resolve(process.env.QH_VAULT_WRITER ?? join(root, 'out', 'bench-window', 'bin', 'bench_window_vault'));

// The programs named on the command line, or the bench-window build.
function programsFromArguments() {
  const named = process.argv.slice(2);
  return (named.length > 0 ? named : [join(root, 'out', 'bench-window', 'bin', 'quillhaven')]).map((p) => resolve(p));
}

// Measures each program named on the command line in turn with `measure(program)` and prints its
// result with `print(result)` under the program's path; given more than one, it then prints the
// line `brief(result)` of each side by side, under `heading`. Resolves with the results.
export async function measurePrograms({ measure, print, heading, brief }) {
  const programs = programsFromArguments();
  const results = [];
  try {
    for (const program of programs) {
      const result = await measure(program);
      results.push(result);
      console.log(`${program}:`);
      print(result);
    }
  } finally {
    displayServer?.server.kill('SIGTERM');
  }
  if (programs.length > 1) {
    console.log(`side by side (${heading}):`);
    programs.forEach((program, i) => console.log(`  ${brief(results[i])}  ${program}`));
  }
  return results;
}

let display;
let displayServer;

// One display for the whole run; with `realInput`, a window manager (without which the window never
// gets the keyboard focus) and the German keyboard layout (so every letter typed has a key).
async function sharedDisplay(realInput) {
  if (!display) {
    displayServer = startDisplay(realInput ? { windowManager: true, keyboard: 'de' } : {});
    display = await displayServer.display;
  }
  return display;
}

// Opens `program` on a fresh data folder holding a vault of `entries` logins, every `step`-th with a
// one-time code, and waits for its unlock screen. Resolves with the session, the program's process
// id, the display and `close()`. `env` adds to the program's environment.
export async function openWindow(program, { entries, step, realInput = false, env = {} }) {
  const data = mkdtempSync(join(tmpdir(), 'qh-bench-window-'));
  const folder = join(data, config.identifier);
  mkdirSync(folder, { recursive: true, mode: 0o700 });
  execFileSync(writer, [join(folder, 'vault.qhaven'), PASSWORD, String(entries), String(step)]);
  const { driver, base } = await startDriver({ ...process.env, ...env, DISPLAY: await sharedDisplay(realInput), XDG_DATA_HOME: data });
  const session = await newSession(base, program, ['--automation']);
  await session.call('POST', '/timeouts', { script: 120_000 });
  const pid = childrenOf(driver.pid).find((child) => commandOf(child) === 'quillhaven');
  if (!pid) throw new Error(`no program process under the driver for ${program}`);
  await session.evaluate(installProbe);
  return {
    session,
    pid,
    display,
    // Ends the program and waits until it is gone: the next program to start would otherwise hand
    // itself over to this one (a second start brings the running window to the front).
    async close() {
      await session.close();
      driver.kill('SIGTERM');
      for (let waited = 0; existsSync(`/proc/${pid}`) && waited < 10_000; waited += 100) {
        if (waited === 2000) process.kill(pid, 'SIGTERM');
        await new Promise((resolve) => setTimeout(resolve, 100));
      }
      rmSync(data, { recursive: true, force: true });
    },
  };
}

// Types the master password and waits until the entry list shows its rows.
export async function unlock(session) {
  return session.evaluate(async (password) => {
    const { until, type, button } = window.bench;
    type(await until('the unlock field', () => document.querySelector('input[placeholder="Master-Passwort"]')), password);
    (await until('the unlock button', () => button('Entsperren'))).click();
    await until('the entry list', () => document.querySelector('.list .row'), 60_000);
  }, PASSWORD);
}

// Shows the tab named `label` ("Tresor" or "2FA") and waits until every code shown has its digits.
export async function showTab(session, label) {
  return session.evaluate(async (label) => {
    const { until, button } = window.bench;
    (await until('the tab button', () => button(label))).click();
    await until('the codes', () => [...document.querySelectorAll('.totp-code')].every((c) => /\d/.test(c.textContent)));
    return document.querySelectorAll('.totp-card').length;
  }, label);
}

// Installed once in the page: `until` (a condition with a deadline), `painted` (the time at which
// the frame after a change has been painted: the second animation frame after it), `button` (by
// its text), `type` (as a keystroke's input event would), and `calls`, a record of every command
// the page sends (name, argument id, when sent, when answered), made by wrapping the bridge's
// message handler.
function installProbe() {
  if (window.bench) return;
  const until = (what, test, ms = 30_000) =>
    new Promise((resolve, reject) => {
      const deadline = performance.now() + ms;
      const look = () => {
        const found = test();
        if (found) resolve(found);
        else if (performance.now() > deadline) reject(new Error(`${what} not within ${ms} ms`));
        else setTimeout(look, 10);
      };
      look();
    });
  const painted = () =>
    new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(() => resolve(performance.now()))));
  const button = (text) => [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === text);
  const type = (field, text) => {
    field.focus();
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(field, text);
    field.dispatchEvent(new Event('input', { bubbles: true }));
  };
  const ipc = window.webkit.messageHandlers.ipc;
  const post = ipc.postMessage.bind(ipc);
  const calls = [];
  // The page looks the handler up anew for every call; a handler object that nothing holds may
  // be collected and come back without the wrapper.
  window.benchIpc = ipc;
  ipc.postMessage = (message) => {
    const { cmd, payload } = JSON.parse(message);
    const call = { cmd, id: payload?.id, sent: performance.now(), answered: 0 };
    calls.push(call);
    const answer = post(message);
    const settle = () => (call.answered = performance.now());
    answer.then(settle, settle);
    return answer;
  };
  window.bench = { until, painted, button, type, calls };
}

// -- Figures ----------------------------------------------------------------------------------

export function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

export function summary(values, unit = 'ms') {
  const sorted = [...values].sort((a, b) => a - b);
  const f = (v) => `${v.toFixed(1)} ${unit}`;
  return `median ${f(median(sorted))}, fastest ${f(sorted[0])}, slowest ${f(sorted.at(-1))} (${sorted.length} runs)`;
}

export function printLoad() {
  console.log(`(machine load average during the runs: ${loadavg()[0].toFixed(1)} on ${execFileSync('nproc', ['--all'], { encoding: 'utf8' }).trim()} cores)`);
}
