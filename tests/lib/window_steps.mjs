// Steps of a person at the program's real window, shared by the tests that drive it: a private
// display with a window manager and a German keyboard, the program started through
// WebKitWebDriver, and the page's screens worked with the X server's own pointer and keyboard.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import assert from 'node:assert/strict';
import { RealInput } from './real_input.mjs';
import { button, byPlaceholder, heading, row } from './page_xpaths.mjs';
import { until } from './poll.mjs';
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
// The driver and the program end with the test.
export async function startProgram(t, { display, data }) {
  const { driver, base } = await startDriver({ ...process.env, DISPLAY: display, XDG_DATA_HOME: data });
  t.after(() => driver.kill('SIGTERM'));
  const session = await newSession(base, program, ['--automation']);
  t.after(() => session.close());
  return { driver, session };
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
