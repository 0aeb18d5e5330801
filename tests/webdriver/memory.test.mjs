// The program's window after a session full of secrets (a new vault, entries with passwords,
// notes and hidden fields, one-time-code secrets, a stored sign-in session, a wrong
// unlock, a change of the master password) and a lock: a core dump of the program itself, its
// threads' registers included, must hold none of them. The calls go from the page through its command bridge, as the page's own
// flows send them. With QH_MEMORY_PAGE=1 the page's web process, which keeps its script strings
// until its engine collects them, is searched too: where they lie is printed, not checked.
// QH_KEEP_CORE=DIR keeps the program's core dump and the secrets in DIR to look into.
//
//   QH_PROGRAM=out/dev/bin/quillhaven node --test tests/webdriver/memory.test.mjs
import { randomBytes } from 'node:crypto';
import { chmodSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { fileURLToPath } from 'node:url';
import { searchCoreDump, searchMemory } from '../lib/memory_search.mjs';
import { childrenOf, commandOf, descendantsOf } from '../lib/processes.mjs';
import { until } from '../lib/poll.mjs';
import { newSession, startDisplay, startDriver } from '../lib/webdriver.mjs';
import { SLOW, webProcesses } from '../lib/window_steps.mjs';

const root = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
const program = resolve(process.env.QH_PROGRAM ?? join(root, 'out', 'dev', 'bin', 'quillhaven'));

let xserver;
let display;
let work;

before(async () => {
  xserver = startDisplay();
  display = await xserver.display;
  work = mkdtempSync(join(tmpdir(), 'qh-memory-'));
});

after(() => {
  xserver?.server.kill('SIGTERM');
  if (work) rmSync(work, { recursive: true, force: true });
});

// Fresh random text for each run, so that no copy can come from anywhere but this session.
// Lower-case only, so that the lowered copies the listing makes of titles count as well. Short
// ones fit inside a string object, long ones need a heap block.
const hex = (bytes) => randomBytes(bytes).toString('hex');
// Base32: letters and the digits 2 to 7.
const base32 = (letters) => Array.from(randomBytes(letters), (b) => 'ABCDEFGHIJKLMNOPQRSTUVWXYZ234567'[b & 31]).join('');
const secret = {
  master_password_short: `mp${hex(6)}`,
  master_password_long: `mpl${hex(24)}`,
  wrong_password: `wr${hex(6)}`,
  title_short: `ti${hex(5)}`,
  title_long: `til${hex(20)}`,
  password_short: `pw${hex(6)}`,
  password_long: `pwl${hex(24)}`,
  notes_short: `no${hex(6)}`,
  notes_long: `nol${hex(30)}`,
  note_text_long: `nt${hex(40)}`,
  hidden_field_short: `hf${hex(6)}`,
  hidden_field_long: `hfl${hex(20)}`,
  access_token_short: `at${hex(6)}`,
  refresh_token_long: `rtl${hex(30)}`,
  totp_secret: base32(32),
  totp_link_secret: base32(32),
};

// Runs the command through the page's bridge. What WebDriver carries to the page, and back,
// passes through the program's automation code, which a user's session never runs: the call
// goes there in Base64, only the page decodes it, and only answers that hold no secret (an id)
// come back when `answered` asks for them.
async function invoke(session, cmd, payload, answered = false) {
  const sealed = Buffer.from(JSON.stringify({ cmd, payload })).toString('base64');
  return session.call('POST', '/execute/async', {
    script: `const [sealed, answered, done] = arguments;
             const text = new TextDecoder().decode(Uint8Array.from(atob(sealed), (c) => c.charCodeAt(0)));
             window.webkit.messageHandlers.ipc.postMessage(text).then(
               (answer) => done({ ok: true, answer: answered ? JSON.parse(answer) : null }),
               () => done({ ok: false }));`,
    args: [sealed, answered],
  });
}

async function mustInvoke(session, cmd, payload) {
  const answer = await invoke(session, cmd, payload);
  assert.ok(answer.ok, `${cmd} failed`);
}

// Answers the saved item's id.
async function saveItem(session, item) {
  const { ok, answer } = await invoke(session, 'save_item', { item }, true);
  assert.ok(ok, 'save_item failed');
  return answer;
}

// Reads one-time-code links with long labels, the secret last, of every call length from a little
// below the longest that the engine still carries to the window in the buffer it reads messages
// into (what is longer comes in shared memory) to a little above. The longest that fits leaves the
// secret at that buffer's very end, where only a message as long as the buffer overwrites it.
async function readLongLinks(session) {
  const sealed = Buffer.from(secret.totp_link_secret).toString('base64');
  const { ok } = await session.call('POST', '/execute/async', {
    script: `const [sealed, done] = arguments;
             const call = (label) => JSON.stringify({
               cmd: 'parse_otpauth',
               payload: { uri: 'otpauth://totp/' + label + '?issuer=Test&secret=' + atob(sealed) },
             });
             (async () => {
               for (let length = 3650; length <= 3850; length++) {
                 await window.webkit.messageHandlers.ipc.postMessage(call('a'.repeat(length - call('').length)));
               }
             })().then(() => done({ ok: true }), () => done({ ok: false }));`,
    args: [sealed],
  });
  assert.ok(ok, 'parse_otpauth failed');
}

function loginItem(id, password) {
  return {
    id,
    kind: 'login',
    title: secret.title_short,
    login: {
      username: 'user',
      email: '',
      password,
      url: 'https://example.org',
      notes: secret.notes_short,
      custom_fields: [
        { name: 'PIN', value: secret.hidden_field_short, hidden: true },
        { name: 'Code', value: secret.hidden_field_long, hidden: true },
      ],
    },
  };
}

test('after the lock the window program holds none of the secrets it handled', async (t) => {
  const data = join(work, 'home');
  const folder = join(data, 'works.tamberly.quillhaven');
  mkdirSync(folder, { recursive: true, mode: 0o700 });
  // A stored sign-in with plain tokens, as the session file may hold them.
  const session_file = join(folder, 'sync_session.json');
  writeFileSync(
    session_file,
    JSON.stringify({
      sub: 'account-1',
      name: 'Test',
      access_token: secret.access_token_short,
      refresh_token: secret.refresh_token_long,
      expires_at: 4102444800,
      last_revision: 0,
    }),
  );
  chmodSync(session_file, 0o600);

  const { driver, base } = await startDriver({ ...process.env, DISPLAY: display, XDG_DATA_HOME: data });
  t.after(() => driver.kill('SIGTERM'));
  const session = await newSession(base, program, ['--automation']);
  t.after(() => session.close().catch(() => {}));
  await session.find(`//h1[normalize-space()='Vault einrichten']`, 60_000);

  await mustInvoke(session, 'create_vault', { masterPassword: secret.master_password_short });
  const loginId = await saveItem(session, loginItem('', secret.password_short));
  await saveItem(session, {
    id: '',
    kind: 'note',
    title: secret.title_long,
    note: secret.note_text_long,
    login: { notes: secret.notes_long },
  });
  const totpId = await saveItem(session, { id: '', kind: 'totp', title: 'Code', totp: { secret: secret.totp_secret } });
  assert.match(loginId, /\S/);
  await mustInvoke(session, 'list_items', {});
  await mustInvoke(session, 'get_item', { id: loginId });
  await mustInvoke(session, 'totp_code', { id: totpId });
  await readLongLinks(session);
  await mustInvoke(session, 'sync_status', {});

  await saveItem(session, loginItem(loginId, secret.password_long));
  await mustInvoke(session, 'get_item', { id: loginId });
  await mustInvoke(session, 'change_master_password', { newPassword: secret.master_password_long });
  // A wrong password while the vault is open is refused before anything else is read.
  assert.equal((await invoke(session, 'unlock_vault', { masterPassword: secret.wrong_password })).ok, false);

  const [pid] = childrenOf(driver.pid).filter((child) => commandOf(child) === 'quillhaven');
  assert.ok(pid, 'the driver started no program');
  // The lock ends the page's web process, and the driver's session with it: the call may come
  // back or not. A new web process shows the unlock screen.
  const before = webProcesses(pid);
  await invoke(session, 'lock_vault', {}).catch(() => {});
  await until('a new web process after the lock', async () => webProcesses(pid).some((web) => !before.includes(web)), SLOW);

  // The window lets go of the calls' texts once the page has made none for half a second.
  await new Promise((done) => setTimeout(done, 1500));
  const report = (what, { size, found }) => {
    console.log(`memory: ${what}, ${size} bytes searched:`);
    for (const { name, copies, where } of found) console.log(`  ${name}: ${copies} ${JSON.stringify(where)}`);
    if (found.length === 0) console.log('  none of the secrets');
  };
  // The web process's strings are the page's; printed for whoever looks into what it keeps.
  if (process.env.QH_MEMORY_PAGE) {
    for (const web of descendantsOf(pid).filter((child) => commandOf(child).startsWith('WebKitWebProces'))) {
      report(`the page's web process ${web}`, searchMemory(web, secret));
    }
  }
  const native = searchCoreDump(pid, secret, process.env.QH_KEEP_CORE ?? work);
  if (process.env.QH_KEEP_CORE) writeFileSync(join(process.env.QH_KEEP_CORE, 'secrets.json'), JSON.stringify(secret));
  report('the window program, its core dump', native);
  assert.deepEqual(
    native.found.map(({ name }) => name),
    [],
    'secrets survive the lock in the window program',
  );
});
