// Keystroke latency in the real window with real input: keys sent by the X server's own keyboard
// (the test extension, through bench_window_typing) at 10 and at 30 keys a second, each timed
// from the moment it was sent to the moment the window on the X server showed its effect:
//   - the search field: each key of a query -> the field holding it and the list filtered by it;
//   - a form field: the new login's title, then a click into "Benutzername" one key's interval
//     after the title's last key, then the user name: each key -> its character (the click -> the
//     focus moved).
// A paint is tied to its key by content. Every damage the server reports in the watched region
// (the search field and the list, or the two form fields) has the region's pixels read back and
// hashed; after the keys, the page is put into each state they lead through (each prefix of the
// text, set as an input event would) and the region's picture taken as that state's reference.
// A key counts as painted at the first picture that shows its state or a later one; pictures that
// match no state (a frame between two, a focus change) move nothing. The caret is made
// transparent for the run, so that a picture depends on the text alone and a caret blink matches
// no new state; it still blinks and is painted as before. Texts typed hold no blanks (a trailing
// blank paints nothing).
// None lost or sent to another field: the fields' values are read back through WebDriver.
// Where the time goes: the page notes when each key's keydown reached it, when its own work on the
// input was done and when its next frame began; the rest up to the X paint is the engine's
// painting and the window's copy of the frame. Beside them: how many frames were painted into the
// window meanwhile (anything that animates takes frames from the keys) and the CPU time of the
// program (the window's process) per frame and of the web process per key.
//
//   taskset -c 4,5 scripts/with-keyring.sh node bench/window/keystrokes.mjs [PROGRAM ...]
//
// Goal: no keystroke painted later than 50 ms after it was sent, none lost or sent to another field.
import { spawn } from 'node:child_process';
import { join, resolve } from 'node:path';
import { createInterface } from 'node:readline';
import { treeCpuSeconds } from '../../tests/lib/processes.mjs';
import { RealInput } from '../../tests/lib/real_input.mjs';
import { literal } from '../../tests/lib/webdriver.mjs';
import { measurePrograms, median, openWindow, printLoad, root, unlock } from './window.mjs';

const RATES = [10, 30];
const GOAL_MS = 50;
const ENTRIES = 200;
// Picture unchanged this long after the last key: every key has had its paint. A key whose paint
// comes later still counts as not painted while watched.
const SETTLE_MS = 2500;
// Each narrows the list as it grows; capitals and digits for keys with and without Shift.
const QUERIES = ['kasse', 'Nutzer123', 'fitness', 'Router1'];
const TITLE = 'Bürokonto-Süd';
const USER = 'jürgen.weiß';

const helper = resolve(process.env.QH_TYPING_HELPER ?? join(root, 'out', 'bench-window', 'bin', 'bench_window_typing'));
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

// The helper process: one command a line, its answer lines back.
class Typist {
  constructor(display) {
    this.child = spawn(helper, [], { env: { ...process.env, DISPLAY: display }, stdio: ['pipe', 'pipe', 'inherit'] });
    this.lines = [];
    this.waiting = null;
    this.ended = null;
    createInterface({ input: this.child.stdout }).on('line', (line) => {
      this.lines.push(line);
      this.waiting?.();
    });
    this.child.on('exit', (code) => {
      this.ended = new Error(`the typing helper ended with ${code}`);
      this.waiting?.();
    });
  }

  async line() {
    while (this.lines.length === 0) {
      if (this.ended) throw this.ended;
      await new Promise((wake) => (this.waiting = wake));
    }
    return this.lines.shift();
  }

  // Sends `command` and collects the answer's lines up to the one that `ends` it.
  async ask(command, ends = () => true) {
    this.child.stdin.write(`${command}\n`);
    const answer = [];
    for (;;) {
      const line = await this.line();
      if (line.startsWith('error')) throw new Error(`typing helper: ${line}`);
      answer.push(line);
      if (ends(line)) return answer;
    }
  }

  async grab() {
    return (await this.ask('grab'))[0].split(' ')[1];
  }

  // A picture the same twice, a little apart: the frame of a change is painted.
  async stillPicture() {
    let last = await this.grab();
    for (;;) {
      await sleep(120);
      const now = await this.grab();
      if (now === last) return now;
      last = now;
    }
  }

  // Plays the tokens into the window; the CPU time of the program's processes (`pid`'s tree) is
  // taken over the run.
  async play(tokens, intervalMs, pid) {
    const [, mono, real] = (await this.ask('clock'))[0].split(' ').map(Number);
    const cpuBefore = treeCpuSeconds(pid);
    const lines = await this.ask(`play ${intervalMs} ${SETTLE_MS} ${tokens.join(' ')}`, (l) => l === 'done');
    const cpuAfter = treeCpuSeconds(pid);
    const cpu = Object.fromEntries(Object.entries(cpuAfter).map(([name, s]) => [name, (s - (cpuBefore[name] ?? 0)) * 1000]));
    const sent = [];
    const pictures = [];
    let paints = 0;
    for (const line of lines) {
      const [kind, ...values] = line.split(' ');
      if (kind === 'sent') sent[Number(values[0])] = Number(values[1]);
      if (kind === 'picture') pictures.push({ from: Number(values[0]), to: Number(values[1]), hash: values[2] });
      if (kind === 'paints') paints = Number(values[0]);
    }
    return { sent, pictures, paints, cpu, realOffset: real - mono };
  }

  close() {
    this.child.stdin.end();
  }
}

const keyToken = (ch) => `k:${ch.codePointAt(0).toString(16)}`;
const tokensOf = (text) => [...text].map(keyToken);

// -- In the page --------------------------------------------------------------------------------

// The page's own stamps per key, on the wall clock: keydown seen, its input handled by the page
// (after the page's handlers and the updates they queued), the page's next frame begun.
function installStamps() {
  if (window.benchStamps) return;
  const now = () => performance.timeOrigin + performance.now();
  const stamps = [];
  addEventListener(
    'keydown',
    (e) => {
      if (e.key !== 'Shift' && e.key !== 'AltGraph') stamps.push({ key: e.key, down: now() });
    },
    true,
  );
  // After every other handler of the event; the microtask runs after the updates they queued.
  addEventListener('input', () => {
    const stamp = stamps.at(-1);
    if (!stamp || stamp.worked) return;
    queueMicrotask(() => (stamp.worked = now()));
    requestAnimationFrame(() => (stamp.frame = now()));
  });
  const style = document.createElement('style');
  style.textContent = 'input, textarea { caret-color: transparent !important; }';
  document.head.append(style);
  window.benchStamps = stamps;
}

function takeStamps() {
  return window.benchStamps.splice(0);
}

// Where the elements found by `selectors` lie in the viewport, and whether the first has the focus.
function boxesOf(selectors) {
  const elements = selectors.map((s) => document.querySelector(s));
  return {
    boxes: elements.map((e) => {
      const r = e.getBoundingClientRect();
      return { left: r.left, top: r.top, right: r.right, bottom: r.bottom };
    }),
    focused: document.activeElement === elements[0],
  };
}

// Puts `values` (selector -> text) into the fields as typing them would, the last one focused,
// and waits for the frame that shows them.
async function setFields(values) {
  for (const [selector, text] of values) window.bench.type(document.querySelector(selector), text);
  await window.bench.painted();
}

function valuesOf(selector) {
  return [...document.querySelectorAll(selector)].map((e) => ({ id: e.id, value: e.value }));
}

// Opens an empty new login and names its title and user name fields by id.
async function openNewLogin() {
  const { until, button } = window.bench;
  (await until('"＋ Login"', () => button('＋ Login'))).click();
  const byLabel = (text) => [...document.querySelectorAll('label')].find((l) => l.textContent.trim() === text)?.htmlFor;
  const title = await until('the title field', () => byLabel('Titel'));
  const user = await until('the user name field', () => byLabel('Benutzername'));
  return { title, user };
}

function cancelEdit() {
  window.bench.button('Abbrechen').click();
}

// -- Figures --------------------------------------------------------------------------------------

function commonSubsequence(a, b) {
  const x = [...a];
  const y = [...b];
  let row = new Array(y.length + 1).fill(0);
  for (const cx of x) {
    const next = [0];
    for (let j = 0; j < y.length; ++j) next.push(cx === y[j] ? row[j] + 1 : Math.max(row[j + 1], next[j]));
    row = next;
  }
  return row[y.length];
}

// When each token was painted: walks the pictures in time order; a picture that shows the state
// after token i (`states[i]`, its reference picture), read after token i was sent, paints every
// token up to i not painted yet.
function paintTimes({ sent, pictures }, states) {
  const painted = new Array(states.length).fill(undefined);
  let reached = -1;
  let unmatched = 0;
  for (const picture of pictures) {
    let found = -1;
    for (let i = reached + 1; i < states.length && sent[i] < picture.to; ++i)
      if (states[i] === picture.hash) {
        found = i;
        break;
      }
    if (found < 0) {
      unmatched += 1;
      continue;
    }
    for (let i = reached + 1; i <= found; ++i) painted[i] = picture.to;
    reached = found;
  }
  return { painted, unmatched };
}

function percentile(values, p) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.ceil((p / 100) * sorted.length) - 1)];
}

// One run of tokens (keys, and a click where asked) played into the window: the latencies of its
// keys (`isKey`) and the page's stamps laid against them.
function measureRun(played, states, isKey, stamps) {
  const { painted, unmatched } = paintTimes(played, states);
  const keys = [];
  let k = 0;
  played.sent.forEach((at, i) => {
    if (!isKey[i]) return;
    const stamp = stamps[k++];
    const page = (t) => (t === undefined ? undefined : t - played.realOffset - at);
    keys.push({
      latency: painted[i] === undefined ? undefined : painted[i] - at,
      down: page(stamp?.down),
      worked: page(stamp?.worked),
      frame: page(stamp?.frame),
    });
  });
  const spread = played.pictures.map((p) => p.to - p.from);
  return { keys, unmatched, spread, paints: played.paints, cpu: played.cpu, stampsMatch: stamps.length === keys.length };
}

// -- The two places -------------------------------------------------------------------------------

// Window coordinates of viewport boxes, each less `trim` pixels (left, top, right, bottom).
function regionOf(input, boxes) {
  const { WIDTH, HEIGHT } = input.geometry();
  return boxes
    .map(({ box, trim = [0, 0, 0, 0] }) => {
      const left = Math.max(0, Math.ceil(box.left + input.origin.x + trim[0]));
      const top = Math.max(0, Math.ceil(box.top + input.origin.y + trim[1]));
      const right = Math.min(WIDTH, Math.floor(box.right + input.origin.x - trim[2]));
      const bottom = Math.min(HEIGHT, Math.floor(box.bottom + input.origin.y - trim[3]));
      return `${left} ${top} ${right - left} ${bottom - top}`;
    })
    .join(' ');
}

// A text field's inside, within its rounded border (whose corners are blended with what lies
// around them and may differ after the same change painted by way of other damage): all its text.
const FIELD_TRIM = [8, 3, 8, 3];
// The list without its scroll bar, whose thumb follows the list's length, or (as the engine draws
// it unless the page does) shows for a while whenever the length changes and fades out again.
const LIST_TRIM = [0, 0, 16, 0];

const centre = (input, box) =>
  [Math.round(input.origin.x + (box.left + box.right) / 2), Math.round(input.origin.y + (box.top + box.bottom) / 2)];

// Clicks the field (found by `xpath` for the click, by `selector` in the page) and waits for its focus.
async function focusByClick(session, input, xpath, selector) {
  await input.click(xpath);
  for (let waited = 0; !(await session.evaluate(boxesOf, [selector])).focused; waited += 50) {
    if (waited > 30_000) throw new Error(`${selector} never took the focus`);
    await sleep(50);
  }
}

const prefixes = (text) => [...text].map((_, n) => [...text].slice(0, n + 1).join(''));

// The reference picture of each state, a list of fields and their texts, set as typing them
// would, the last one focused.
async function referencePictures(session, typist, states) {
  const pictures = [];
  for (const fields of states) {
    await session.evaluate(setFields, fields);
    pictures.push(await typist.stillPicture());
  }
  return pictures;
}

async function searchRuns({ session, pid }, input, typist, rate) {
  const { boxes } = await session.evaluate(boxesOf, ['input.search', '.list', '.placeholder']);
  await typist.ask(`region ${regionOf(input, [{ box: boxes[0], trim: FIELD_TRIM }, { box: boxes[1], trim: LIST_TRIM }])}`);
  await focusByClick(session, input, "//input[contains(@class,'search')]", 'input.search');
  // Resting on the pane beside the list, where nothing reacts to it.
  await typist.ask(`move ${centre(input, boxes[2]).join(' ')}`);
  const runs = [];
  for (const query of QUERIES) {
    await session.evaluate(setFields, [['input.search', '']]);
    await typist.stillPicture();
    await session.evaluate(takeStamps);
    const played = await typist.play(tokensOf(query), 1000 / rate, pid);
    const stamps = await session.evaluate(takeStamps);
    const [{ value }] = await session.evaluate(valuesOf, 'input.search');
    const states = await referencePictures(session, typist, prefixes(query).map((text) => [['input.search', text]]));
    const run = measureRun(played, states, states.map(() => true), stamps);
    const matched = commonSubsequence(query, value);
    runs.push({ ...run, lost: [...query].length - matched, misrouted: [...value].length - matched });
  }
  await session.evaluate(setFields, [['input.search', '']]);
  return combine(runs);
}

const FORM_FIELDS = '.detail input, .detail textarea, .detail select';

async function formRun({ session, pid }, input, typist, rate) {
  const ids = await session.evaluate(openNewLogin);
  const fields = { title: `[id=${JSON.stringify(ids.title)}]`, user: `[id=${JSON.stringify(ids.user)}]` };
  const { boxes } = await session.evaluate(boxesOf, [fields.title, fields.user]);
  await typist.ask(`region ${regionOf(input, boxes.map((box) => ({ box, trim: FIELD_TRIM })))}`);
  await focusByClick(session, input, `//input[@id=${literal(ids.title)}]`, fields.title);
  const userCentre = centre(input, boxes[1]);
  // The pointer waits where the click will be, so that only the click is new.
  await typist.ask(`move ${userCentre.join(' ')}`);
  await typist.stillPicture();
  const fieldsBefore = await session.evaluate(valuesOf, FORM_FIELDS);
  await session.evaluate(takeStamps);
  const tokens = [...tokensOf(TITLE), `c:${userCentre.join(',')}`, ...tokensOf(USER)];
  const isKey = tokens.map((t) => t.startsWith('k:'));
  const played = await typist.play(tokens, 1000 / rate, pid);
  const stamps = await session.evaluate(takeStamps);
  const values = await session.evaluate(valuesOf, FORM_FIELDS);
  const valueOf = (id) => values.find((v) => v.id === id)?.value ?? '';
  const title = valueOf(ids.title);
  const user = valueOf(ids.user);
  // Any other field of the form that changed took keys meant for these two.
  const elsewhere = values
    .filter((v, i) => v.id !== ids.title && v.id !== ids.user && v.value !== fieldsBefore[i]?.value)
    .map((v) => v.value)
    .join('');
  const states = await referencePictures(session, typist, [
    ...prefixes(TITLE).map((text) => [[fields.user, ''], [fields.title, text]]),
    // After the click: the whole title, the focus in the user name field.
    [[fields.title, TITLE], [fields.user, '']],
    ...prefixes(USER).map((text) => [[fields.title, TITLE], [fields.user, text]]),
  ]);
  await session.evaluate(cancelEdit);
  const run = measureRun(played, states, isKey, stamps);
  // A key in the wrong field counts as sent to another field; one in neither field as lost.
  const inTitle = commonSubsequence(TITLE, title);
  const inUser = commonSubsequence(USER, user);
  const misrouted = [...title].length - inTitle + ([...user].length - inUser) + [...elsewhere].length;
  const lost = Math.max(0, [...TITLE].length - inTitle + ([...USER].length - inUser) - misrouted);
  return combine([{ ...run, lost, misrouted }]);
}

function combine(runs) {
  return {
    keys: runs.flatMap((r) => r.keys),
    unmatched: runs.reduce((n, r) => n + r.unmatched, 0),
    paints: runs.reduce((n, r) => n + r.paints, 0),
    cpu: runs.reduce((sum, r) => {
      for (const [name, ms] of Object.entries(r.cpu)) sum[name] = (sum[name] ?? 0) + ms;
      return sum;
    }, {}),
    spread: runs.flatMap((r) => r.spread),
    lost: runs.reduce((n, r) => n + r.lost, 0),
    misrouted: runs.reduce((n, r) => n + r.misrouted, 0),
    stampsMatch: runs.every((r) => r.stampsMatch),
  };
}

async function measure(program) {
  const window = await openWindow(program, { entries: ENTRIES, step: ENTRIES + 1, realInput: true });
  let typist;
  try {
    await unlock(window.session);
    const input = await RealInput.attach(window.session, window.display);
    typist = new Typist(window.display);
    await typist.ask(`window ${input.window}`);
    await window.session.evaluate(installStamps);
    const result = {};
    for (const rate of RATES) {
      result[`search ${rate}`] = await searchRuns(window, input, typist, rate);
      result[`form ${rate}`] = await formRun(window, input, typist, rate);
    }
    return result;
  } finally {
    typist?.close();
    await window.close();
  }
}

// -- Output ---------------------------------------------------------------------------------------

const ms = (v) => (v === undefined ? '–' : `${v.toFixed(1)}`);

function figures(r) {
  const latencies = r.keys.map((k) => k.latency).filter((v) => v !== undefined);
  return {
    median: median(latencies),
    p95: percentile(latencies, 95),
    max: Math.max(...latencies),
    notPainted: r.keys.length - latencies.length,
  };
}

function printPlace(name, r) {
  const f = figures(r);
  console.log(
    `  ${name}: ${r.keys.length} keys, sent -> painted median ${ms(f.median)}, 95th percentile ${ms(f.p95)}, ` +
      `max ${ms(f.max)} ms; lost ${r.lost}, sent to another field ${r.misrouted}, not painted while watched ${f.notPainted}`,
  );
  const part = (pick) => median(r.keys.map(pick).filter((v) => v !== undefined && Number.isFinite(v)));
  if (r.stampsMatch)
    console.log(
      `    medians from the key sent: keydown in the page ${ms(part((k) => k.down))}, page's work done ` +
        `${ms(part((k) => k.worked))}, page's next frame ${ms(part((k) => k.frame))}, painted on the X server ` +
        `${ms(part((k) => k.latency))} ms`,
    );
  else console.log('    (the page saw another number of keys than were sent: no split)');
  console.log(
    `    frames painted into the window while typing and until settled: ${r.paints} (${(r.paints / r.keys.length).toFixed(1)} a key); ` +
      `CPU meanwhile: program ${ms((r.cpu.quillhaven ?? 0) / r.paints)} ms a frame, web process ` +
      `${ms((r.cpu.WebKitWebProces ?? 0) / r.keys.length)} ms a key`,
  );
  console.log(
    `    pictures matching no state: ${r.unmatched}; damage seen -> picture read: median ${ms(median(r.spread))}, ` +
      `max ${ms(Math.max(...r.spread))} ms`,
  );
}

const places = RATES.flatMap((rate) => [`search ${rate}`, `form ${rate}`]);
const label = (place) => {
  const [field, rate] = place.split(' ');
  return `${field === 'search' ? 'search field' : 'form field'}, ${rate} keys/s`;
};
const results = await measurePrograms({
  measure,
  print(r) {
    for (const place of places) printPlace(label(place), r[place]);
  },
  heading: places.map((p) => `${label(p)} p95/max`).join(' | '),
  brief(r) {
    return places
      .map((p) => {
        const f = figures(r[p]);
        return `${ms(f.p95)}/${ms(f.max)}`;
      })
      .join(' | ');
  },
});
const met = results.every((r) =>
  places.every((p) => {
    const f = figures(r[p]);
    return f.max <= GOAL_MS && f.notPainted === 0 && r[p].lost === 0 && r[p].misrouted === 0;
  }),
);
console.log(`vault: ${ENTRIES} entries; typed: queries ${QUERIES.join(', ')}; title ${TITLE}, click, user name ${USER}`);
console.log(`goal: every key painted within ${GOAL_MS} ms of being sent, none lost or sent to another field: ${met ? 'met' : 'MISSED'}`);
printLoad();
