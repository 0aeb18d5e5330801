// After a lock the page holds nothing of the vault: a whole session through the view (create,
// entries with passwords, notes, hidden fields and a one-time code, the generator, copying, an
// open editor, a search, a late answer, a wrong and a right unlock) ends with a lock, and then
// the script heap, the view's state and the DOM alike, is searched for every text it handled.
import { Session } from 'node:inspector/promises';
import { randomBytes } from 'node:crypto';
import { flushSync, mount } from 'svelte';
import { afterEach, expect, it, vi } from 'vitest';
import { controlsOf } from '../test-support/controls';
import { stubResizeObserver } from '../test-support/window';
import App from './App.svelte';
import { pageContext } from './lib/page-context';
import { PageState } from './lib/state.svelte';

vi.setConfig({ testTimeout: 120_000 });
const until = (check: () => void) => vi.waitFor(check, { timeout: 20_000 });

// The secrets, kept as bytes: the test itself must hold no string of them while the heap is
// searched. Each is made a string only for the moment it is typed or answered. Lower-case, so
// that the search's lowered copies of the titles count too.
const SECRETS = [
  'master_password',
  'wrong_password',
  'title',
  'username',
  'password',
  'generated_password',
  'unsaved_password',
  'notes',
  'hidden_value',
  'totp_secret',
  'otpauth_link_secret',
  'late_answer_title',
] as const;
type Secret = (typeof SECRETS)[number];
const planted = new Map<Secret, Buffer>(
  SECRETS.map((name) => [name, Buffer.from(`q${randomBytes(10).toString('hex')}`)]),
);
const text = (name: Secret) => planted.get(name)!.toString();

// The native side: the vault lives here as the bytes of its JSON, as a file would hold it, and
// every answer is made anew from them.
function nativeSide() {
  let vault: Uint8Array | null = null;
  let unlocked = false;
  const late: { resolve?: () => void } = {};
  const read = () => JSON.parse(new TextDecoder().decode(vault!)) as { items: Record<string, unknown>[] };
  const write = (data: { items: unknown[] }) => (vault = new TextEncoder().encode(JSON.stringify(data)));
  const open = () => {
    if (!unlocked) throw JSON.stringify('Vault ist gesperrt.');
  };
  const commands: Record<string, (args: Record<string, unknown>) => unknown> = {
    is_unlocked: () => unlocked,
    vault_exists: () => vault !== null,
    create_vault: () => {
      write({ items: [] });
      unlocked = true;
      return null;
    },
    unlock_vault: ({ masterPassword }) => {
      if (masterPassword !== text('master_password')) throw JSON.stringify('Falsches Master-Passwort.');
      unlocked = true;
      return null;
    },
    lock_vault: () => {
      unlocked = false;
      return null;
    },
    list_items: () => {
      open();
      return read().items.map((item) => ({
        id: item.id,
        kind: item.kind,
        title: item.title,
        subtitle: (item.login as { username?: string } | null)?.username ?? '',
        favorite: false,
        has_totp: item.totp !== null,
      }));
    },
    get_item: ({ id }) => {
      open();
      return read().items.find((item) => item.id === id);
    },
    save_item: ({ item }) => {
      open();
      const data = read();
      const entry = item as Record<string, unknown>;
      const id = entry.id || `id${data.items.length}`;
      data.items = [...data.items.filter((old) => old.id !== id), { ...entry, id }];
      write(data);
      return id;
    },
    totp_code: () => {
      open();
      return { code: '123456', seconds_remaining: 20, period: 30 };
    },
    parse_otpauth: ({ uri }) => {
      const secret = new URL(String(uri)).searchParams.get('secret');
      return { secret, issuer: 'Code', account: '', algorithm: 'Sha1', digits: 6, period: 30 };
    },
    generate_password: () => text('generated_password'),
    sync_status: () => ({ connected: false, name: '', sub: '', last_revision: 0 }),
  };
  // One entry's read is held back until the test lets it answer, after the lock.
  const heldBack = (id: string) =>
    new Promise<void>((resolve) => (late.resolve = resolve)).then(() => ({
      id,
      kind: 'note',
      title: text('late_answer_title'),
      favorite: false,
      folder: null,
      login: null,
      totp: null,
      note: '',
      created_at: 1,
      updated_at: 1,
    }));
  const postMessage = async (message: string) => {
    const { cmd, payload } = JSON.parse(message);
    if (cmd === 'get_item' && payload.id === 'held') return JSON.stringify(await heldBack('held'));
    const command = commands[cmd];
    if (!command) throw new Error(JSON.stringify(`Command ${cmd} not found`));
    return JSON.stringify(command(payload));
  };
  const addHeldEntry = () =>
    write({ items: [...read().items, { id: 'held', kind: 'note', title: 'Später', totp: null, login: null }] });
  return { postMessage, late, addHeldEntry };
}

// Every text of the script heap that holds one of the secrets, by name. The heap snapshot is taken
// after a full collection, so it lists what is still reachable.
async function secretsInHeap(): Promise<Secret[]> {
  const session = new Session();
  session.connect();
  const chunks: string[] = [];
  session.on('HeapProfiler.addHeapSnapshotChunk', ({ params }) => chunks.push(params.chunk));
  try {
    await session.post('HeapProfiler.collectGarbage');
    await session.post('HeapProfiler.takeHeapSnapshot', { reportProgress: false });
  } finally {
    session.disconnect();
  }
  const snapshot = chunks.join('');
  return SECRETS.filter((name) => snapshot.includes(text(name)));
}

afterEach(() => {
  vi.unstubAllGlobals();
  document.body.innerHTML = '';
});

// The whole session; nothing of it outlives the call but the page.
async function session(native: ReturnType<typeof nativeSide>) {
  stubResizeObserver();
  vi.stubGlobal('webkit', { messageHandlers: { ipc: { postMessage: native.postMessage } } });
  // The system clipboard lies outside the page.
  Object.defineProperty(navigator, 'clipboard', { configurable: true, value: { writeText: async () => {} } });
  const target = document.createElement('div');
  document.body.append(target);
  // The page's own letting go, as served by devhost: in the window a new web process takes over
  // from it as well, which this test does not look at.
  const noRenewal = { leave: () => false, take: () => null };
  mount(App, { target, context: pageContext(new PageState(undefined, noRenewal)) });

  const { button, labelled, type } = controlsOf(target);
  const click = async (label: string) => {
    await until(() => expect(button(label).disabled).toBe(false));
    button(label).click();
    flushSync();
  };
  const field = (selector: string) => target.querySelector(selector) as HTMLInputElement;
  const rowOf = (title: string) =>
    [...target.querySelectorAll<HTMLButtonElement>('.row')].find((r) => r.querySelector('.row-title')!.textContent === title);

  await until(() => expect(target.querySelector('h1')?.textContent).toBe('Vault einrichten'));
  type(field('input[placeholder="Master-Passwort"]'), text('master_password'));
  type(field('input[placeholder="Master-Passwort wiederholen"]'), text('master_password'));
  await click('Vault erstellen');

  await until(() => button('＋ Login'));
  await click('＋ Login');
  type(labelled('Titel'), text('title'));
  type(labelled('Benutzername'), text('username'));
  await click('Generieren');
  await until(() => expect(labelled('Passwort').value).toBe(text('generated_password')));
  type(labelled('Passwort'), text('password'));
  type(labelled('Notizen'), text('notes'));
  await click('＋ Feld / versteckte Notiz');
  type(field('input[aria-label="Bezeichnung"]'), 'PIN');
  type(field('input[aria-label="Wert"]'), text('hidden_value'));
  await click('Speichern');
  await until(() => expect(rowOf(text('title'))).toBeDefined());

  await click('＋ 2FA');
  type(field('input[placeholder="otpauth://totp/..."]'), `otpauth://totp/Code?secret=${text('totp_secret')}`);
  await click('Übernehmen');
  await until(() => expect(labelled('Secret (Base32)').value).toBe(text('totp_secret')));
  await click('Speichern');
  await until(() => expect(target.querySelector('.totp-code')?.textContent).toBe('123 456'));

  // The login shown in clear, its hidden field revealed, its password copied.
  rowOf(text('title'))!.click();
  await until(() => expect(target.querySelector('h2')?.textContent).toContain(text('title')));
  await click('Zeigen');
  await click('Zeigen');
  button('Kopieren').click();
  await click('2FA');
  await until(() => expect(target.querySelector('.totp-code')?.textContent).toBe('123 456'));
  await click('Tresor');

  // Locked with an editor open on unsaved changes and an otpauth link not yet applied.
  rowOf(text('title'))!.click();
  await until(() => button('Bearbeiten'));
  await click('Bearbeiten');
  type(labelled('Passwort'), text('unsaved_password'));
  await click('Hinzufügen');
  type(labelled('otpauth-Link einfügen (optional)'), `otpauth://totp/X?secret=${text('otpauth_link_secret')}`);
  await click('Sperren');
  await until(() => expect(target.querySelector('h1')?.textContent).toBe('Entsperren'));

  // A wrong password, then the right one.
  type(field('input[placeholder="Master-Passwort"]'), text('wrong_password'));
  await click('Entsperren');
  await until(() => expect(target.querySelector('.err')?.textContent).toBe('Falsches Master-Passwort.'));
  type(field('input[placeholder="Master-Passwort"]'), text('master_password'));
  await click('Entsperren');

  // An entry chosen just before the lock answers only after it.
  native.addHeldEntry();
  await click('Sperren');
  await until(() => expect(target.querySelector('h1')?.textContent).toBe('Entsperren'));
  type(field('input[placeholder="Master-Passwort"]'), text('master_password'));
  await click('Entsperren');
  await until(() => expect(rowOf('Später')).toBeDefined());
  rowOf('Später')!.click();
  // The search stays through a lock; the lowered titles it was matched against must not.
  type(field('input.search'), text('title').slice(0, 6));
  await click('Sperren');
  await until(() => expect(target.querySelector('h1')?.textContent).toBe('Entsperren'));
  native.late.resolve!();
  await new Promise((done) => setTimeout(done, 50));
  flushSync();
  // The test's DOM remembers the last pointer event for its selectors, and with its target the
  // whole tree that held it, here the locked main screen; the pointer's next move over the
  // unlock screen lets go of it, as a window's engine forgets removed nodes on its own.
  target.dispatchEvent(new MouseEvent('mouseover', { bubbles: true }));
  return target;
}

it('after a lock the page holds none of the texts the session handled', async () => {
  const native = nativeSide();
  const target = await session(native);
  expect(target.querySelector('h1')?.textContent).toBe('Entsperren');
  expect(await secretsInHeap()).toEqual([]);
});
