// What the page's web process keeps of a session's secrets after a lock, measured: each program
// given runs the same session through the page's own screens (a new vault, entries with
// passwords, notes, hidden fields and a one-time code, the generator, copying, an edit, a search,
// a wrong and a right unlock) and a lock, and the web process's resident memory is searched for
// every secret, each copy told by the mapping it lies in. Three searches: right after the lock,
// after the page's engine has collected its garbage, and after the page has made as many new
// texts again (which take the memory freed texts left). Prints its figures; checks nothing, as the
// engine neither wipes what it frees nor lets the page ask for a collection. A program whose lock
// ends the page's web process ends the driver's session there: its session stops at the first
// lock, and the new web process is searched once.
//
//   [QH_ROUNDS=N] node bench/window/page_memory.mjs PROGRAM [PROGRAM ...]   (the programs in turn, N times)
import { randomBytes } from 'node:crypto';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { copiesByKind, searchMemory } from '../../tests/lib/memory_search.mjs';
import { button, byPlaceholder, heading, row } from '../../tests/lib/page_xpaths.mjs';
import { childrenOf, commandOf, descendantsOf } from '../../tests/lib/processes.mjs';
import { literal, newSession, startDisplay, startDriver } from '../../tests/lib/webdriver.mjs';

const hex = (bytes) => randomBytes(bytes).toString('hex');
const base32 = (count) => Array.from(randomBytes(count), (b) => 'ABCDEFGHIJKLMNOPQRSTUVWXYZ234567'[b & 31]).join('');

// Fresh for every program, lower-case where the listing lowers them. Short ones fit inside a
// string's own block, long ones do not.
function secrets() {
  return {
    master_password: `mp${hex(8)}`,
    wrong_password: `wr${hex(8)}`,
    title: `ti${hex(6)}`,
    title_long: `til${hex(20)}`,
    username: `us${hex(6)}`,
    password: `pw${hex(8)}`,
    password_long: `pwl${hex(24)}`,
    notes: `no${hex(20)}`,
    note_text: `nt${hex(40)}`,
    hidden_field: `hf${hex(8)}`,
    hidden_field_long: `hfl${hex(20)}`,
    totp_secret: base32(32),
    search: `se${hex(4)}`,
  };
}

const byLabel = (text) => `//*[@id=//label[normalize-space()=${literal(text)}]/@for]`;
const SLOW = 60_000;

// Types `text` into the field as a keystroke would. The text travels to the page in Base64 and is
// decoded there only, so that the driver's own code in the web process never holds it in plain.
async function type(session, xpath, text, { replace = false } = {}) {
  await session.withElement(
    xpath,
    `const [field, sealed, replace] = arguments;
     const text = new TextDecoder().decode(Uint8Array.from(atob(sealed), (c) => c.charCodeAt(0)));
     field.focus();
     const setter = Object.getOwnPropertyDescriptor(Object.getPrototypeOf(field), 'value').set;
     setter.call(field, (replace ? '' : field.value) + text);
     field.dispatchEvent(new Event('input', { bubbles: true }));`,
    [Buffer.from(text).toString('base64'), replace],
    SLOW,
  );
}

async function runSession(session, s) {
  await session.find(heading('Vault einrichten'), SLOW);
  await type(session, byPlaceholder('Master-Passwort'), s.master_password);
  await type(session, byPlaceholder('Master-Passwort wiederholen'), s.master_password);
  await session.click(button('Vault erstellen'));

  // A login with the generator's password first, then the planted one, and two hidden fields.
  await session.click(button('＋ Login'), SLOW);
  await type(session, byPlaceholder('z. B. GitHub'), s.title);
  await type(session, byLabel('Benutzername'), s.username);
  await session.click(button('Generieren'));
  await type(session, byLabel('Passwort'), s.password, { replace: true });
  await type(session, byLabel('Notizen'), s.notes);
  for (const value of [s.hidden_field, s.hidden_field_long]) {
    await session.click(button('＋ Feld / versteckte Notiz'));
    await type(session, `(//input[@aria-label='Bezeichnung'])[last()]`, 'PIN');
    await type(session, `(//input[@aria-label='Wert'])[last()]`, value);
  }
  await session.click(button('Speichern'));
  await session.find(row(s.title), SLOW);

  await session.click(button('＋ Notiz'));
  await type(session, byPlaceholder('z. B. GitHub'), s.title_long);
  await type(session, byLabel('Notiz'), s.note_text);
  await session.click(button('Speichern'));
  await session.find(row(s.title_long), SLOW);

  await session.click(button('＋ 2FA'));
  await type(session, byPlaceholder('otpauth://totp/...'), `otpauth://totp/Code?secret=${s.totp_secret}&issuer=Code`);
  await session.click(button('Übernehmen'));
  await session.click(button('Speichern'));
  await session.find(row('Code'), SLOW);

  // The login shown in clear, its hidden fields revealed, its password copied, then edited.
  await session.click(row(s.title));
  for (let shown = 0; shown < 3; shown++) await session.click(`(${button('Zeigen')})[1]`);
  await session.click(`//div[contains(@class,'field')][span[normalize-space()='Passwort']]${button('Kopieren')}`);
  await session.click(button('Bearbeiten'));
  await type(session, byLabel('Passwort'), s.password_long, { replace: true });
  await session.click(button('Speichern'));
  await session.find(row(s.title), SLOW);
  await session.click(button('2FA'));
  await session.find(`//div[contains(@class,'totp-code') and not(contains(., '·'))]`, SLOW);
  await session.click(button('Tresor'));
  await type(session, byPlaceholder('Suchen …'), s.search);

  // A program whose lock ends the page's web process ends the driver's session with it (the
  // click's own script may be cut short): what its new page holds is searched right away.
  try {
    await session.click(button('Sperren'));
    await session.find(heading('Entsperren'), 10_000);
  } catch {
    return { renewed: true };
  }
  await type(session, byPlaceholder('Master-Passwort'), s.wrong_password);
  await session.click(button('Entsperren'));
  await session.find(`//p[contains(@class,'err')]`, SLOW);
  await type(session, byPlaceholder('Master-Passwort'), s.master_password, { replace: true });
  await session.click(button('Entsperren'));
  await session.find(button('Sperren'), SLOW);
  await session.click(button('Sperren'));
  await session.find(heading('Entsperren'), SLOW);
  return { renewed: false };
}

// Work for the page's engine: many short-lived objects, so that it collects (a page has no
// way to ask for a collection), or many short-lived texts of the secrets' sizes, which take the
// memory that freed texts left.
async function churn(session, texts) {
  await session.evaluate(async (texts) => {
    for (let round = 0; round < 8; round++) {
      let keep = [];
      for (let i = 0; i < 200_000; i++) {
        keep.push(texts ? `${i}`.padStart(8 + (i % 100), 'x') + round : { i, round, next: keep.length });
      }
      keep = null;
      await new Promise((done) => setTimeout(done, 50));
    }
  }, texts);
  await new Promise((done) => setTimeout(done, 1500));
}

async function measure(program, display) {
  const work = mkdtempSync(join(tmpdir(), 'qh-page-memory-'));
  const { driver, base } = await startDriver({ ...process.env, DISPLAY: display, XDG_DATA_HOME: work });
  const session = await newSession(base, program, ['--automation']);
  const s = secrets();
  try {
    const { renewed } = await runSession(session, s);
    await new Promise((done) => setTimeout(done, 1500));
    const [pid] = childrenOf(driver.pid).filter((child) => commandOf(child).startsWith('quillhaven'));
    const web = descendantsOf(pid).filter((child) => commandOf(child).startsWith('WebKitWebProces')).at(-1);
    const rss = () => Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${web}/status`, 'utf8'))[1]);
    const stages = { 'after the lock': copiesByKind(searchMemory(web, s)) };
    const sizes = { 'after the lock': rss() };
    if (renewed) {
      process.kill(pid, 'SIGTERM');
      return { stages, sizes };
    }
    await churn(session, false);
    stages['after a collection'] = copiesByKind(searchMemory(web, s));
    sizes['after a collection'] = rss();
    await churn(session, true);
    stages['after new texts'] = copiesByKind(searchMemory(web, s));
    sizes['after new texts'] = rss();
    return { stages, sizes };
  } finally {
    await session.close().catch(() => {});
    driver.kill('SIGTERM');
    rmSync(work, { recursive: true, force: true });
  }
}

const programs = process.argv.slice(2).map((path) => resolve(path));
if (programs.length === 0) {
  console.error('usage: node bench/window/page_memory.mjs PROGRAM [PROGRAM ...]');
  process.exit(2);
}
const rounds = Number(process.env.QH_ROUNDS ?? 1);
const xserver = startDisplay();
try {
  const display = await xserver.display;
  for (let round = 1; round <= rounds; round++) {
    for (const program of programs) {
      const { stages, sizes } = await measure(program, display);
      console.log(`page memory: ${program}, round ${round}`);
      for (const [stage, lines] of Object.entries(stages)) {
        const total = Object.values(lines).reduce((sum, { copies }) => sum + copies, 0);
        console.log(`  ${stage}: ${total} copies, web process resident ${sizes[stage]} kB`);
        for (const [name, { copies, kinds }] of Object.entries(lines)) {
          console.log(`    ${name}: ${copies} ${JSON.stringify(kinds)}`);
        }
      }
    }
  }
} finally {
  xserver.server.kill('SIGTERM');
}
