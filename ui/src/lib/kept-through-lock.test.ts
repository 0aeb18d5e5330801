// A lock in the desktop window hands the page's kept state to a new page through the address;
// served by devhost the page goes to its unlock screen itself.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeApi, login, row } from '../../test-support/fake-api';
import { createLockHandOver, type AddressHost } from './bridge';
import { parseKept } from './kept-through-lock';
import { PageState } from './state.svelte';

const account = { connected: true, name: 'Ida', sub: 'acct-1', last_revision: 4 };
const update = { rid: 7, version: '0.3.0', body: 'Neu' };

// An address bar of its own for each page; `webkit` present makes it the desktop window's.
function address(hash: string, inWindow: boolean): AddressHost & { written: string[] } {
  const host = {
    webkit: inWindow ? { messageHandlers: { ipc: { postMessage: async () => null } } } : undefined,
    location: { hash, pathname: '/index.html', search: '' },
    written: [] as string[],
    history: {
      replaceState: (_: unknown, __: string, url: string) => {
        host.written.push(url);
        host.location.hash = url.includes('#') ? url.slice(url.indexOf('#')) : '';
      },
    },
  };
  return host;
}

const lockedAnswers = { isUnlocked: () => false, vaultExists: () => true, lockVault: () => null };

// A page on the main screen with an entry open, its password and a hidden field shown, an
// otpauth link being typed and every kept setting away from its initial value.
async function usedPage(host: AddressHost) {
  const secretPassword = 'pw-nur-im-vault-93';
  const api = fakeApi({
    ...lockedAnswers,
    getItem: () => login('a', 'Bank-Zugang-Geheim', secretPassword),
    totpCode: () => Promise.reject('keiner'),
  });
  const page = new PageState(api, createLockHandOver(host));
  page.screen = 'app';
  page.entries.itemList = [row('a', false, 'Bank-Zugang-Geheim')];
  await page.entries.selectItem('a');
  page.entries.tab = 'auth';
  page.entries.search = '  bank ';
  page.entries.showPassword = true;
  page.entries.toggleRevealed(2);
  page.editor.startEdit();
  page.editor.otpauthInput = 'otpauth://totp/x?secret=JBSWY3DPEHPK3PXP';
  page.editor.generatorLength = 33;
  page.editor.generatorDigits = false;
  page.account.syncState = account;
  page.update.pendingUpdate = update;
  page.feedback.error = 'Sync fehlgeschlagen: offline';
  return { page, api, secrets: [secretPassword, 'Bank-Zugang-Geheim', 'JBSWY3DPEHPK3PXP'] };
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe('a lock in the desktop window', () => {
  it('leaves the kept state, and nothing of the vault, in the address and changes no screen', async () => {
    const host = address('', true);
    const { page, api, secrets } = await usedPage(host);
    await page.onLock();
    expect(api.calls).toContain('lockVault');
    expect(page.screen).toBe('app');
    const fragment = new URLSearchParams(host.location.hash.slice(1)).get('kept') ?? '';
    for (const secret of secrets) expect(fragment).not.toContain(secret);
    expect(fragment).toContain('Sync fehlgeschlagen: offline');
  });

  it('starts the new page at the unlock screen with what the old one kept, once', async () => {
    const oldAddress = address('', true);
    const { page: old } = await usedPage(oldAddress);
    await old.onLock();

    const host = address(oldAddress.location.hash, true);
    const api = fakeApi({ ...lockedAnswers, checkUpdate: () => null });
    const page = new PageState(api, createLockHandOver(host));
    await page.start();
    expect(page.screen).toBe('unlock');
    expect({
      tab: page.entries.tab,
      search: page.entries.search,
      showPassword: page.entries.showPassword,
      revealed: page.entries.revealed,
      generator: [
        page.editor.generatorLength,
        page.editor.generatorUppercase,
        page.editor.generatorDigits,
        page.editor.generatorSymbols,
      ],
      syncState: page.account.syncState,
      pendingUpdate: page.update.pendingUpdate,
      error: page.feedback.error,
      otpauthInput: page.editor.otpauthInput,
      selected: page.entries.selected,
      editing: page.editor.editing,
    }).toEqual({
      tab: 'auth',
      search: '  bank ',
      showPassword: true,
      revealed: { 2: true },
      generator: [33, true, false, true],
      syncState: account,
      pendingUpdate: update,
      error: 'Sync fehlgeschlagen: offline',
      otpauthInput: '',
      selected: null,
      editing: null,
    });
    // The first page's check found the update; the address is plain again for a later reload.
    expect(api.calls).not.toContain('checkUpdate');
    expect(host.location.hash).toBe('');
    page.stop();
  });

  it('lets a page without a hand-over start as on a first start', async () => {
    const host = address('', true);
    const api = fakeApi({ ...lockedAnswers, checkUpdate: () => null });
    const page = new PageState(api, createLockHandOver(host));
    await page.start();
    expect(page.screen).toBe('unlock');
    expect(page.entries.tab).toBe('vault');
    expect(api.calls).toContain('checkUpdate');
    expect(host.written).toEqual([]);
    page.stop();
  });
});

it('served by devhost, a lock goes to the unlock screen itself and keeps the token in the address', async () => {
  const host = address('#token=abc', false);
  const { page } = await usedPage(host);
  await page.onLock();
  expect(page.screen).toBe('unlock');
  expect(page.entries.selected).toBeNull();
  expect(page.editor.editing).toBeNull();
  expect(page.entries.tab).toBe('auth');
  expect(host.written).toEqual([]);
  expect(host.location.hash).toBe('#token=abc');
});

describe('a kept text the page did not write', () => {
  const good = {
    tab: 'vault',
    search: '',
    showPassword: false,
    revealed: {},
    generatorLength: 20,
    generatorUppercase: true,
    generatorDigits: true,
    generatorSymbols: true,
    syncState: null,
    pendingUpdate: null,
    error: '',
  };

  it('is read when whole', () => {
    expect(parseKept(JSON.stringify(good))).toEqual(good);
  });

  it.each<[string, string]>([
    ['not JSON', '{tab'],
    ['an array', '[]'],
    ['an unknown tab', JSON.stringify({ ...good, tab: 'settings' })],
    ['a generator length below the slider', JSON.stringify({ ...good, generatorLength: 7 })],
    ['a generator length above the slider', JSON.stringify({ ...good, generatorLength: 65 })],
    ['a revealed position that is no number', JSON.stringify({ ...good, revealed: { x: true } })],
    ['an account without its name', JSON.stringify({ ...good, syncState: { connected: true } })],
    ['an update without its id', JSON.stringify({ ...good, pendingUpdate: { version: '1' } })],
    ['a missing error', JSON.stringify({ ...good, error: undefined })],
  ])('is dropped: %s', (_, text) => {
    expect(parseKept(text)).toBeNull();
  });
});
