import { flushSync } from 'svelte';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { controlsOf } from '../test-support/controls';
import { login, row } from '../test-support/fake-api';
import { type Answer, mountPage } from '../test-support/page';
import { PageState } from './lib/state.svelte';
import type { CustomField, Item, ItemSummary } from './lib/types';

// Under a loaded machine a view takes seconds to build and settle.
vi.setConfig({ testTimeout: 60_000 });
const until = (check: () => void) => vi.waitFor(check, { timeout: 10_000 });

// The view over the real bridge, client and state, answered like the native side. No new page
// takes over at a lock here (as served by devhost): this page shows the unlock screen itself.
function renderWith(answers: Record<string, Answer>) {
  const noRenewal = { leave: () => false, take: () => null };
  const page = mountPage(answers, new PageState(undefined, noRenewal));
  const text = (selector: string) => page.target.querySelector(selector)?.textContent?.trim();
  return { ...page, text, flushSync };
}

const openVault = (items: ItemSummary[], entry?: Item): Record<string, Answer> => ({
  is_unlocked: () => true,
  list_items: () => items,
  sync_status: () => ({ connected: false, name: '', sub: '', last_revision: 0 }),
  get_item: () => entry,
  totp_code: () => ({ code: '123456', seconds_remaining: 15, period: 30 }),
});

function loginEntry(password: string, custom_fields: CustomField[]): Item {
  const entry = login('a', 'Bank', password);
  return { ...entry, login: { ...entry.login!, custom_fields } };
}

afterEach(() => {
  vi.unstubAllGlobals();
  document.body.innerHTML = '';
});

describe('gate screens', () => {
  it('shows the unlock screen for a locked vault', async () => {
    const view = renderWith({ is_unlocked: () => false, vault_exists: () => true });
    await until(() => expect(view.text('h1')).toBe('Entsperren'));
    expect(view.target.querySelector('input')!.getAttribute('placeholder')).toBe('Master-Passwort');
    expect(view.target.querySelector('input')!.type).toBe('password');
    expect(view.text('button.primary')).toBe('Entsperren');
    expect(view.target.querySelector('.err')).toBeNull();
    expect(view.posted.slice(0, 2)).toEqual(['is_unlocked', 'vault_exists']);
    view.destroy();
  });

  it('shows a failed start-up call on the create screen', async () => {
    const view = renderWith({ is_unlocked: () => Promise.reject(new Error('"Zugriff verweigert"')) });
    await until(() => expect(view.text('h1')).toBe('Vault einrichten'));
    expect(view.text('.err')).toBe('Zugriff verweigert');
    view.destroy();
  });

  it('starts creating on Enter in the repeat field only', async () => {
    const view = renderWith({ is_unlocked: () => false, vault_exists: () => false });
    await until(() => expect(view.target.querySelectorAll('input')).toHaveLength(2));
    const [first, repeat] = view.target.querySelectorAll('input');
    first.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }));
    view.flushSync();
    expect(view.target.querySelector('.err')).toBeNull();
    repeat.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }));
    await until(() => expect(view.text('.err')).toBe('Master-Passwort: mindestens 8 Zeichen.'));
    view.destroy();
  });
});

describe('the master-password field', () => {
  const focusedPlaceholder = () => (document.activeElement as HTMLInputElement | null)?.placeholder;

  it.each([
    ['the create screen', false, 'Vault einrichten'],
    ['the unlock screen', true, 'Entsperren'],
  ])('has the focus when %s appears', async (_, exists, heading) => {
    const view = renderWith({ is_unlocked: () => false, vault_exists: () => exists });
    await until(() => expect(view.text('h1')).toBe(heading));
    expect(focusedPlaceholder()).toBe('Master-Passwort');
    view.destroy();
  });

  it('has the focus again when the vault is locked', async () => {
    const view = renderWith({ ...openVault([row('a', false, 'Bank')]), lock_vault: () => null });
    await until(() => expect(view.target.querySelector('.row')).not.toBeNull());
    const search = view.target.querySelector('input.search') as HTMLInputElement;
    search.focus();
    controlsOf(view.target).button('Sperren').click();
    await until(() => expect(view.text('h1')).toBe('Entsperren'));
    expect(focusedPlaceholder()).toBe('Master-Passwort');
    view.destroy();
  });
});

describe('entry texts from the vault', () => {
  const hostile = [
    '<script>window.__owned = 1</script>',
    '<img src=x onerror="window.__owned = 1">',
    '\u202eevil\u202c & <b>bold</b>',
    'x\u0000y 😀',
  ];

  it('are shown as text in the list and the detail pane, never as markup', async () => {
    const entry: Item = { ...loginEntry('pw', []), title: hostile[1], note: hostile[0] };
    entry.login!.username = hostile[2];
    const view = renderWith(openVault(hostile.map((t, i) => row(String(i), false, t, t)), entry));
    await until(() => expect(view.target.querySelectorAll('.row')).toHaveLength(4));
    const titles = [...view.target.querySelectorAll('.row-title')].map((e) => e.textContent);
    const subs = [...view.target.querySelectorAll('.row-sub')].map((e) => e.textContent);
    // The override and its end show as marks of their code points, the rest as it is.
    const shown = hostile.map((t) => t.replace('\u202e', '<U+202E>').replace('\u202c', '<U+202C>'));
    expect(titles).toEqual(shown);
    expect(subs).toEqual(shown);

    (view.target.querySelector('.row') as HTMLButtonElement).click();
    await until(() => expect(view.text('h2')).toBe('🔑 ' + hostile[1]));
    expect(view.target.querySelector('.val.mono, .val .mono')!.textContent).toBe(shown[2]);
    expect(view.target.querySelector('.note')!.textContent).toBe(hostile[0]);
    expect(view.target.querySelectorAll('script, img, b')).toHaveLength(0);
    expect((window as { __owned?: number }).__owned).toBeUndefined();
    view.destroy();
  });
});

describe('detail pane', () => {
  async function detailOf(entry: Item) {
    const view = renderWith(openVault([row('a', false, 'Bank')], entry));
    await until(() => expect(view.target.querySelector('.row')).not.toBeNull());
    (view.target.querySelector('.row') as HTMLButtonElement).click();
    await until(() => expect(view.target.querySelector('h2')).not.toBeNull());
    const fields = [...view.target.querySelectorAll('.detail .field')].map((field) => ({
      label: field.querySelector('.label')!.textContent,
      value: field.querySelector('.val span')!.textContent!.trim(),
      links: [...field.querySelectorAll('.link')].map((l) => l.textContent!.trim()),
    }));
    return { view, fields };
  }

  it.each([
    ['a 20-character password', '12345678901234567890', '•'.repeat(16), ['Zeigen', 'Kopieren']],
    ['a 3-character password', 'abc', '•••', ['Zeigen', 'Kopieren']],
    ['an empty password', '', '—', []],
  ])('shows %s masked', async (_, password, shown, links) => {
    const { view, fields } = await detailOf(loginEntry(password, []));
    expect(fields).toEqual([{ label: 'Passwort', value: shown, links }]);
    view.destroy();
  });

  it('labels and masks custom fields and skips the empty one', async () => {
    const { view, fields } = await detailOf(
      loginEntry('', [
        { name: '', value: '', hidden: true },
        { name: 'PIN', value: '1234', hidden: true },
        { name: 'Frage', value: '', hidden: false },
        { name: '', value: 'offen', hidden: false },
      ]),
    );
    expect(fields.slice(1)).toEqual([
      { label: 'PIN 🔒', value: '••••', links: ['Zeigen', 'Kopieren'] },
      { label: 'Frage ', value: '—', links: [] },
      { label: 'Feld ', value: 'offen', links: ['Kopieren'] },
    ]);

    const reveal = view.target.querySelectorAll('.detail .field')[1].querySelector('.link') as HTMLButtonElement;
    reveal.click();
    view.flushSync();
    expect(view.target.querySelectorAll('.detail .field')[1].querySelector('.val span')!.textContent).toBe('1234');
    expect(reveal.textContent!.trim()).toBe('Verbergen');
    view.destroy();
  });
});

describe('the editor', () => {
  it('sends what was typed into its login and code fields', async () => {
    let sent: Item | undefined;
    const view = renderWith({
      ...openVault([]),
      save_item: ({ item }) => {
        sent = item as Item;
        return 'n1';
      },
    });
    const { button, labelled, type } = controlsOf(view.target);
    await until(() => button('＋ Login'));
    button('＋ Login').click();
    view.flushSync();
    type(labelled('Titel'), 'Bank');
    type(labelled('Benutzername'), 'ada');
    type(labelled('Passwort'), 'geheim');
    button('＋ Feld / versteckte Notiz').click();
    view.flushSync();
    type(view.target.querySelector('input[aria-label="Wert"]') as HTMLInputElement, '1234');
    button('Hinzufügen').click();
    view.flushSync();
    type(labelled('Secret (Base32)'), 'JBSWY3DP');
    type(labelled('Aussteller'), 'ACME');
    type(labelled('Stellen'), '');
    button('Speichern').click();

    await until(() => expect(sent).toBeDefined());
    expect(sent!.title).toBe('Bank');
    expect(sent!.login).toMatchObject({ username: 'ada', password: 'geheim' });
    expect(sent!.login!.custom_fields).toEqual([{ name: '', value: '1234', hidden: true }]);
    expect(sent!.totp).toMatchObject({ secret: 'JBSWY3DP', issuer: 'ACME', digits: null, period: 30 });
    view.destroy();
  });
});

describe('header controls', () => {
  it('show the account, the pending update and its progress', async () => {
    const download = { resolve: (_: unknown) => {} };
    let channel = '';
    const view = renderWith({
      ...openVault([]),
      sync_status: () => ({ connected: true, name: 'Ada Lovelace', sub: 'u1', last_revision: 3 }),
      'plugin:updater|check': () => ({ rid: 4, version: '0.3.0' }),
      'plugin:updater|download_and_install': (args) => {
        channel = String(args.onEvent);
        return new Promise((resolve) => (download.resolve = resolve));
      },
    });
    await until(() => expect(view.text('.update-btn')).toBe('⬆ Update'));
    expect(view.target.querySelector('.update-btn')!.getAttribute('title')).toBe('Update auf v0.3.0 installieren');
    expect(view.text('.sync-chip')).toBe('☁ Ada Lovelace');
    expect(view.target.querySelector('.sync-chip')!.getAttribute('title')).toBe('Mit Lumetra verbunden');
    const buttons = [...view.target.querySelectorAll('.top button')].map((b) => b.textContent!.trim());
    expect(buttons).toEqual(['Tresor', '2FA', '⟳ Sync', 'Trennen', '⬆ Update', 'Sperren']);

    (view.target.querySelector('.update-btn') as HTMLButtonElement).click();
    await until(() => expect(channel).toMatch(/^__CHANNEL__:\d+$/));
    const deliver = (globalThis as unknown as { __QH_CHANNEL__: (id: number, m: unknown) => void }).__QH_CHANNEL__;
    const id = Number(channel.split(':')[1]);
    deliver(id, { event: 'Started', data: { contentLength: 1000 } });
    deliver(id, { event: 'Progress', data: { chunkLength: 420 } });
    view.flushSync();
    expect(view.text('.update-btn')).toBe('⬇ 42%');
    expect((view.target.querySelector('.update-btn') as HTMLButtonElement).disabled).toBe(true);
    view.destroy();
  });

  it('offer the sign-in when not connected', async () => {
    const view = renderWith(openVault([]));
    await until(() => expect(view.target.querySelector('.top')).not.toBeNull());
    const signIn = [...view.target.querySelectorAll('.top button')].find((b) => b.textContent!.includes('Lumetra'))!;
    expect(signIn.textContent!.trim()).toBe('☁ Mit Lumetra anmelden');
    expect(signIn.getAttribute('title')).toBe('Optionaler Cloud-Sync — Master-Passwort bleibt lokal');
    expect(view.target.querySelector('.update-btn')).toBeNull();
    view.destroy();
  });
});
