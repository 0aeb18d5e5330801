// Steps of a person at the program's real window, shared by the tests that drive it: a private
// display with a window manager and a German keyboard, the program started through
// WebKitWebDriver, and the page's screens worked with the X server's own pointer and keyboard.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import assert from 'node:assert/strict';
import { RealInput } from './real_input.mjs';
import { button, byPlaceholder, heading, row } from './page_xpaths.mjs';
import { until } from './poll.mjs';
import { childrenOf, commandOf, descendantsOf } from './processes.mjs';
import { literal, newSession, startDisplay, startDriver, windowPicture } from './webdriver.mjs';

const root = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
export const program = resolve(process.env.QH_PROGRAM ?? join(root, 'out', 'dev', 'bin', 'quillhaven'));

// Key derivation on create and unlock; a sanitizer build takes its time.
export const SLOW = 60_000;

export const byLabel = (text) =>
  `//*[self::input or self::textarea][@id=//label[normalize-space()=${literal(text)}]/@for]`;
// The detail pane's "Kopieren" beside the value labelled `label`.
export const copyOf = (label) =>
  `//div[contains(@class,'field')][span[@class='label' and normalize-space()=${literal(label)}]]` +
  `//button[normalize-space()='Kopieren']`;

export function valueOf(session, xpath) {
  return session.withElement(xpath, 'return arguments[0].value;');
}

// Clicks the field, waits for its focus (a person sees the caret before typing), types `text`
// key by key `delayMs` apart and waits until the page has it all, as a person watches the
// letters appear before moving on; then the field must hold exactly that text.
export async function typeInto(session, input, xpath, text, delayMs = 120) {
  await input.click(xpath);
  const focused = () => session.withElement(xpath, 'return document.activeElement === arguments[0];');
  await until(`focus in ${xpath}`, focused, SLOW);
  input.type(text, delayMs);
  await until(`${xpath} holding ${text}`, async () => (await valueOf(session, xpath)) === text, SLOW).catch(
    () => {},
  );
  assert.equal(await valueOf(session, xpath), text);
}

// A private display and data folder for one test file; `close` ends both.
export async function openDisplay(prefix) {
  const xserver = startDisplay({ windowManager: true, keyboard: 'de' });
  const display = await xserver.display;
  const data = mkdtempSync(join(tmpdir(), prefix));
  const close = () => {
    xserver.server.kill('SIGTERM');
    rmSync(data, { recursive: true, force: true });
  };
  return { display, data, close };
}

// The program started on `display` with its data in `data`, its window taken by real input.
// The driver and the program end with the test; the program is waited for, as the next one
// needs the data folder's lock.
export async function startProgram(t, { display, data }) {
  const { driver, base } = await startDriver({ ...process.env, DISPLAY: display, XDG_DATA_HOME: data });
  t.after(() => driver.kill('SIGTERM'));
  const session = await newSession(base, program, ['--automation']);
  t.after(() => session.close());
  const [pid] = childrenOf(driver.pid).filter((child) => commandOf(child) === 'quillhaven');
  assert.ok(pid, 'the driver started no program');
  t.after(() => endProgram(pid));
  return { driver, session, program: pid };
}

// Whether the process has ended (a child its parent has not reaped yet included).
export function ended(pid) {
  try {
    return readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].startsWith('Z');
  } catch {
    return true;
  }
}

export async function endProgram(pid) {
  try {
    process.kill(pid, 'SIGTERM');
  } catch {}
  await until('the program ending', async () => ended(pid), SLOW);
}

// The program's web processes (a process's command name is cut at 15 bytes).
export function webProcesses(program) {
  return descendantsOf(program).filter((pid) => {
    try {
      return commandOf(pid).startsWith('WebKitWebProces');
    } catch {
      return false; // ended meanwhile
    }
  });
}

// Clicks "Sperren" and waits for the new web process that shows the unlock screen. The engine
// ends the driver's session with the old one: from here on the page cannot be read.
export async function lockByHand(input, program) {
  const before = webProcesses(program);
  await input.click(button('Sperren'));
  await until('a new web process after the lock', async () => webProcesses(program).some((pid) => !before.includes(pid)), SLOW);
}

// The program ended and started again on the same display and folder, at its unlock screen with
// a driver's session of its own: how a test goes on reading the page after a lock.
export async function startAgain(t, place, previous) {
  await endProgram(previous);
  const started = await startProgram(t, place);
  await started.session.find(heading('Entsperren'), SLOW);
  return { ...started, input: await RealInput.attach(started.session, place.display) };
}

// Runs `steps`; when they fail, says where the window's last picture lies.
export async function withPictureOnFailure({ display, data }, name, steps) {
  try {
    await steps();
  } catch (error) {
    const picture = join(data, '..', `${name}-failed-${process.pid}.png`);
    writeFileSync(picture, windowPicture(display, 'Quillhaven'));
    console.log(`${name}: the window's last picture is ${picture}`);
    throw error;
  }
}

// Sets up a new vault with `master` typed twice; resolves with the window's real input once
// the main screen shows.
export async function createVault(session, display, master) {
  await session.find(heading('Vault einrichten'), SLOW);
  const input = await RealInput.attach(session, display);
  await typeInto(session, input, byPlaceholder('Master-Passwort'), master);
  await typeInto(session, input, byPlaceholder('Master-Passwort wiederholen'), master);
  input.key('Return');
  await session.find(button('＋ Login'), SLOW);
  return input;
}

// Adds a login titled `title` with `password` and waits for its row.
export async function addLogin(session, input, title, password) {
  await input.click(button('＋ Login'));
  await typeInto(session, input, byPlaceholder('z. B. GitHub'), title);
  await typeInto(session, input, byLabel('Passwort'), password);
  await input.click(button('Speichern'));
  await session.find(row(title));
}

// Types `master` into the unlock screen and waits for the entry list to show `title`.
export async function unlock(session, input, master, title) {
  await session.find(heading('Entsperren'), SLOW);
  await typeInto(session, input, byPlaceholder('Master-Passwort'), master);
  input.key('Return');
  await session.find(row(title), SLOW);
}

// Copies the login's password with the detail pane's "Kopieren" and checks the clipboard has it.
export async function copyPassword(session, input, title, password) {
  await input.click(row(title));
  await input.click(copyOf('Passwort'));
  await session.find(`//*[normalize-space()='Passwort kopiert']`);
  assert.equal(input.clipboard(), password);
}

// The window's picture on the X server as raw RGB bytes, for telling screens apart once
// WebDriver can no longer read the page.
export function windowPixels(display, title = 'Quillhaven') {
  const env = { ...process.env, DISPLAY: display };
  const window = execFileSync('xdotool', ['search', '--onlyvisible', '--name', `^${title}$`], {
    env,
    encoding: 'utf8',
  }).split('\n')[0];
  return execFileSync('import', ['-window', window, '-depth', '8', 'rgb:-'], { env, maxBuffer: 64 << 20 });
}

// Whether two pictures show the same screen: a caret that blinks may differ, a screen of other
// content differs in far more than 1 % of its pixels.
export function sameScreen(a, b) {
  if (a.length !== b.length) return false;
  let differing = 0;
  for (let i = 0; i < a.length; i += 3) {
    if (a[i] !== b[i] || a[i + 1] !== b[i + 1] || a[i + 2] !== b[i + 2]) differing++;
  }
  return differing < a.length / 3 / 100;
}

// What the X `selection` ("clipboard", "primary") offers as text on `display` now; empty when
// its owner offers no text or there is no owner.
export function selectionText(display, selection) {
  try {
    return execFileSync('xclip', ['-o', '-selection', selection], {
      env: { ...process.env, DISPLAY: display },
      encoding: 'utf8',
      stdio: ['ignore', 'pipe', 'ignore'],
      timeout: 5_000,
    });
  } catch {
    return '';
  }
}
