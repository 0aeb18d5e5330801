// The program itself in its real GTK window, driven by WebKitWebDriver: the same engine users run.
// Each test starts a private Xvfb and a driver, which starts the program in automation mode with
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
import { newSession, startDriver, startXvfb } from './webdriver.mjs';

const root = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
const program = resolve(process.env.QH_PROGRAM ?? join(root, 'out', 'dev', 'bin', 'quillhaven'));
const screenshots = resolve(process.env.QH_SCREENSHOTS ?? mkdtempSync(join(tmpdir(), 'qh-webdriver-shots-')));

let xvfb;
let display;
const temporaryFolders = [];

before(async () => {
  xvfb = startXvfb();
  display = await xvfb.display;
  mkdirSync(screenshots, { recursive: true });
  console.log(`webdriver: screenshots in ${screenshots}`);
});

after(() => {
  xvfb?.server.kill('SIGTERM');
  for (const folder of temporaryFolders) rmSync(folder, { recursive: true, force: true });
});

// A driver whose program sees a fresh data folder; the session's window is the program's own.
async function startProgram(t) {
  const data = mkdtempSync(join(tmpdir(), 'qh-webdriver-data-'));
  temporaryFolders.push(data);
  const { driver, base } = await startDriver({ ...process.env, DISPLAY: display, XDG_DATA_HOME: data });
  t.after(() => driver.kill('SIGTERM'));
  const session = await newSession(base, program, ['--automation']);
  t.after(() => session.close());
  return session;
}

function keep(name, png) {
  const path = join(screenshots, name);
  writeFileSync(path, png);
  console.log(`webdriver: wrote ${path}`);
}

test('the driver gets the program window with its embedded page', async (t) => {
  const session = await startProgram(t);
  assert.equal(session.capabilities.browserName, 'Quillhaven');
  assert.equal(await session.url(), 'quillhaven://localhost/index.html');
  // A fresh data folder: the page's start-up call reached the native side and found no vault.
  assert.equal(await session.text("//*[@data-screen='create']"), 'Kein Vault vorhanden');
  const png = await session.screenshot();
  assert.equal(png.subarray(1, 4).toString(), 'PNG');
  keep('start.png', png);
});
