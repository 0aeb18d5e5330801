// Entry texts that carry direction controls and zero-width characters, as a vault received by sync
// may: everywhere the page shows them they show as marks, each value isolated, while copying,
// the editor's fields and the save keep every code point.
import { flushSync } from 'svelte';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { controlsOf } from '../test-support/controls';
import { type Answer, mountPage } from '../test-support/page';
import type { Item, ItemSummary } from './lib/types';

vi.setConfig({ testTimeout: 60_000 });
const until = (check: () => void) => vi.waitFor(check, { timeout: 10_000 });

// Each value, what the page shows for it, and where.
const hostile = {
  title: ['Urlaub\u202egpj.exe', 'Urlaub<U+202E>gpj.exe'],
  username: ['ad\u200bmin\u200c', 'ad<U+200B>min<U+200C>'],
  email: ['\ufeffada@example.org\u200d', '<U+FEFF>ada@example.org<U+200D>'],
  url: ['https://bank.example\u202emoc.live', 'https://bank.example<U+202E>moc.live'],
  fieldName: ['PIN\u2066\u2069', 'PIN<U+2066><U+2069>'],
  fieldValue: ['12\u2060 34\u202d\u202c', '12<U+2060> 34<U+202D><U+202C>'],
  issuer: ['\u202bACME\u200e', '<U+202B>ACME<U+200E>'],
  account: ['ada\u2061\u2062\u2063\u2064', 'ada<U+2061><U+2062><U+2063><U+2064>'],
} as const;
const raw = (key: keyof typeof hostile) => hostile[key][0];
const shown = (key: keyof typeof hostile) => hostile[key][1];
const UNSEEN = /[\u200B-\u200F\u202A-\u202E\u2060-\u2064\u2066-\u2069\uFEFF]/;

const entry: Item = {
  id: 'h1',
  kind: 'login',
  title: raw('title'),
  favorite: false,
  folder: null,
  login: {
    username: raw('username'),
    email: raw('email'),
    password: 'pw',
    url: raw('url'),
    notes: '',
    custom_fields: [{ name: raw('fieldName'), value: raw('fieldValue'), hidden: false }],
  },
  totp: {
    secret: 'JBSWY3DPEHPK3PXP',
    issuer: raw('issuer'),
    account: raw('account'),
    algorithm: 'Sha1',
    digits: 6,
    period: 30,
  },
  note: null,
  created_at: 1,
  updated_at: 2,
};
// The native side's listing: the user name is the subtitle of a login; a code entry's is its
// account, and the second row's title is the issuer.
const listing: ItemSummary[] = [
  { id: 'h1', kind: 'login', title: raw('title'), subtitle: raw('username'), favorite: false, has_totp: true },
  { id: 'h2', kind: 'totp', title: raw('issuer'), subtitle: raw('account'), favorite: false, has_totp: true },
];

function renderVault() {
  const saved: Item[] = [];
  const copied: string[] = [];
  vi.stubGlobal('navigator', { clipboard: { writeText: async (text: string) => void copied.push(text) } });
  const answers: Record<string, Answer> = {
    is_unlocked: () => true,
    list_items: () => listing,
    sync_status: () => ({ connected: false, name: '', sub: '', last_revision: 0 }),
    get_item: () => structuredClone(entry),
    totp_code: () => ({ code: '123456', seconds_remaining: 15, period: 30 }),
    save_item: ({ item }) => {
      saved.push(item as Item);
      return 'h1';
    },
  };
  const { target, destroy } = mountPage(answers);
  return { target, saved, copied, destroy };
}

// The text an element shows, with each value it holds checked to sit in an isolate of its own.
function shownIn(element: Element | null): string {
  expect(element).not.toBeNull();
  const values = element!.querySelectorAll('bdi');
  expect(values.length).toBeGreaterThan(0);
  return element!.textContent!.trim();
}

afterEach(() => {
  vi.unstubAllGlobals();
  document.body.innerHTML = '';
});

describe('hostile entry texts', () => {
  it('show as marks in the list, the detail pane and the code cards', async () => {
    const view = renderVault();
    const { button } = controlsOf(view.target);
    await until(() => expect(view.target.querySelectorAll('.list .row')).toHaveLength(2));
    const [first, second] = view.target.querySelectorAll('.list .row');
    expect(shownIn(first.querySelector('.row-title'))).toBe(shown('title'));
    expect(shownIn(first.querySelector('.row-sub'))).toBe(shown('username'));
    expect(shownIn(second.querySelector('.row-title'))).toBe(shown('issuer'));
    expect(shownIn(second.querySelector('.row-sub'))).toBe(shown('account'));

    (first as HTMLButtonElement).click();
    await until(() => expect(view.target.querySelector('.detail h2')).not.toBeNull());
    expect(shownIn(view.target.querySelector('.detail h2'))).toBe('🔑 ' + shown('title'));
    const field = (label: string) =>
      [...view.target.querySelectorAll('.detail .field')].find((f) => f.querySelector('.label')!.textContent!.trim() === label);
    expect(shownIn(field('Benutzername')!.querySelector('.val > span'))).toBe(shown('username'));
    expect(shownIn(field('E-Mail')!.querySelector('.val > span'))).toBe(shown('email'));
    expect(shownIn(field('URL')!.querySelector('.val > span'))).toBe(shown('url'));
    const custom = field(shown('fieldName'))!;
    expect(shownIn(custom.querySelector('.label'))).toBe(shown('fieldName'));
    expect(shownIn(custom.querySelector('.val > span'))).toBe(shown('fieldValue'));
    expect(view.target.querySelector('.detail')!.textContent).not.toMatch(UNSEEN);

    button('2FA').click();
    await until(() => expect(view.target.querySelectorAll('.totp-card')).toHaveLength(2));
    const cards = [...view.target.querySelectorAll('.totp-card')];
    expect(cards.map((c) => shownIn(c.querySelector('.totp-issuer')))).toEqual([shown('title'), shown('issuer')]);
    expect(cards.map((c) => shownIn(c.querySelector('.totp-sub')))).toEqual([shown('username'), shown('account')]);
    expect(view.target.querySelector('.auth-grid')!.textContent).not.toMatch(UNSEEN);
    view.destroy();
  });

  it('are copied, edited and saved back with every code point', async () => {
    const view = renderVault();
    const { button, labelled } = controlsOf(view.target);
    await until(() => expect(view.target.querySelector('.list .row')).not.toBeNull());
    (view.target.querySelector('.list .row') as HTMLButtonElement).click();
    await until(() => expect(view.target.querySelector('.detail h2')).not.toBeNull());
    for (const link of view.target.querySelectorAll<HTMLButtonElement>('.detail .link'))
      if (link.textContent!.trim() === 'Kopieren') link.click();
    await until(() => expect(view.copied).toHaveLength(4));
    expect(view.copied).toEqual([raw('username'), raw('email'), 'pw', raw('fieldValue')]);

    button('Bearbeiten').click();
    flushSync();
    expect(
      ['Titel', 'Benutzername', 'E-Mail', 'URL', 'Aussteller', 'Konto'].map((label) => labelled(label).value),
    ).toEqual([raw('title'), raw('username'), raw('email'), raw('url'), raw('issuer'), raw('account')]);
    const [name, value] = view.target.querySelectorAll<HTMLInputElement>('.cf-row input.in');
    expect([name.value, value.value]).toEqual([raw('fieldName'), raw('fieldValue')]);

    button('Speichern').click();
    await until(() => expect(view.saved).toHaveLength(1));
    expect(view.saved[0]).toEqual(entry);
    view.destroy();
  });
});
