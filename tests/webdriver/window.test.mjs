// The program itself in its real GTK window, driven by WebKitWebDriver: the same engine users run.
// Each test starts a private X server and a driver, which starts the program in automation mode with
// a fresh data folder. The window's picture at the end of the flow is written to the folder
// printed on standard output.
//
//   QH_PROGRAM=out/dev/bin/quillhaven [QH_SCREENSHOTS=DIR] node --test tests/webdriver/
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { fileURLToPath } from 'node:url';
import { button, byPlaceholder, heading, row } from '../lib/page_xpaths.mjs';
import { until } from '../lib/poll.mjs';
import { childrenOf, commandOf } from '../lib/processes.mjs';
import { literal, newSession, startDriver, startDisplay, windowPicture } from '../lib/webdriver.mjs';
import { endProgram, webProcesses } from '../lib/window_steps.mjs';

const root = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
const program = resolve(process.env.QH_PROGRAM ?? join(root, 'out', 'dev', 'bin', 'quillhaven'));
const screenshots = resolve(process.env.QH_SCREENSHOTS ?? mkdtempSync(join(tmpdir(), 'qh-webdriver-shots-')));

let xserver;
let display;
const temporaryFolders = [];

before(async () => {
  xserver = startDisplay();
  display = await xserver.display;
  mkdirSync(screenshots, { recursive: true });
  console.log(`webdriver: screenshots in ${screenshots}`);
});

after(() => {
  xserver?.server.kill('SIGTERM');
  for (const folder of temporaryFolders) rmSync(folder, { recursive: true, force: true });
});

// A driver whose program sees a fresh data folder; the session's window is the program's own.
// On a new data folder unless one is given.
async function startProgram(t, data = newFolder()) {
  const { driver, base } = await startDriver({ ...process.env, DISPLAY: display, XDG_DATA_HOME: data });
  t.after(() => driver.kill('SIGTERM'));
  const session = await newSession(base, program, ['--automation']);
  t.after(() => session.close());
  const [pid] = childrenOf(driver.pid).filter((child) => commandOf(child) === 'quillhaven');
  t.after(() => endProgram(pid));
  return { session, program: pid, data };
}

function newFolder() {
  const data = mkdtempSync(join(tmpdir(), 'qh-webdriver-data-'));
  temporaryFolders.push(data);
  return data;
}

function keep(name, png) {
  const path = join(screenshots, name);
  writeFileSync(path, png);
  console.log(`webdriver: wrote ${path}`);
}

// The field labelled `text`.
const byLabel = (text) => `//input[@id=//label[normalize-space()=${literal(text)}]/@for]`;

// Creating and unlocking run the key derivation; a sanitizer build takes its time.
const SLOW = 60_000;

test('create a vault, add a login, lock, unlock: the login is listed again', async (t) => {
  const started = await startProgram(t);
  try {
    await flow(t, started);
  } catch (error) {
    // A failed flow leaves the window's last picture behind to look at.
    keep('failed.png', windowPicture(display, 'Quillhaven'));
    throw error;
  }
});

async function flow(t, { session, program: pid, data }) {
  assert.equal(session.capabilities.browserName, 'Quillhaven');
  assert.equal(await session.url(), 'quillhaven://localhost/index.html');
  const password = 'Korrekt-Pferd-Batterie';

  // A fresh data folder: the page's start-up call reached the native side and found no vault.
  await session.find(heading('Vault einrichten'), SLOW);
  await session.type(byPlaceholder('Master-Passwort'), password);
  await session.type(byPlaceholder('Master-Passwort wiederholen'), password);
  await session.click(button('Vault erstellen'));

  await session.click(button('＋ Login'), SLOW);
  await session.type(byPlaceholder('z. B. GitHub'), 'Forum');
  await session.type(byLabel('Benutzername'), 'ada');
  await session.type(byLabel('Passwort'), 'analytical-engine');
  await session.click(button('Speichern'));
  await session.find(row('Forum'));

  // The lock ends the page's web process, and the driver's session with it (the click's own
  // script may be cut short); a new one shows the unlock screen, which a program started anew
  // on the folder opens with the password.
  const pages = webProcesses(pid);
  await session.click(button('Sperren')).catch(() => {});
  await until('a new web process after the lock', async () => webProcesses(pid).some((page) => !pages.includes(page)), SLOW);
  await endProgram(pid);
  const again = await startProgram(t, data);
  await again.session.find(heading('Entsperren'), SLOW);
  await again.session.type(byPlaceholder('Master-Passwort'), password);
  await again.session.click(button('Entsperren'));
  const subtitle = `${row('Forum')}//*[contains(@class,'row-sub')]`;
  assert.equal(await again.session.text(subtitle, SLOW), 'ada');

  const png = windowPicture(display, 'Quillhaven');
  assert.equal(png.subarray(1, 4).toString(), 'PNG');
  keep('unlocked.png', png);
}
