import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Api } from './api';
import { PageState } from './state.svelte';
import type { ItemSummary, TotpCode } from './types';

const row = (id: string, has_totp: boolean): ItemSummary => ({
  id,
  kind: has_totp ? 'totp' : 'login',
  title: id,
  subtitle: '',
  favorite: false,
  has_totp,
});
const code = (digits: string): TotpCode => ({ code: digits, seconds_remaining: 12, period: 30 });

// An api whose every method rejects unless the test gives it an answer.
function fakeApi(overrides: Partial<Record<keyof Api, (...args: never[]) => unknown>>): Api {
  return new Proxy({} as Api, {
    get: (_, name: string) =>
      vi.fn(async (...args: never[]) => {
        const method = overrides[name as keyof Api];
        if (!method) throw `unexpected call ${name}`;
        return method(...args);
      }),
  });
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe('start-up', () => {
  it.each([
    [false, true, 'unlock'],
    [false, false, 'create'],
  ])('is_unlocked %s and vault_exists %s lead to %s', async (unlocked, exists, screen) => {
    const page = new PageState(
      fakeApi({ isUnlocked: () => unlocked, vaultExists: () => exists, checkUpdate: () => null }),
    );
    await page.start();
    expect(page.screen).toBe(screen);
    expect(page.error).toBe('');
    page.stop();
  });

  it('goes straight to the main screen with the list loaded when the vault is open', async () => {
    const calls: string[] = [];
    const page = new PageState(
      fakeApi({
        isUnlocked: () => true,
        listItems: () => (calls.push('list'), [row('a', true)]),
        totpCode: () => (calls.push('code'), code('123456')),
        syncStatus: () => (calls.push('status'), { connected: false, name: '', sub: '', last_revision: 0 }),
        checkUpdate: () => null,
      }),
    );
    await page.start();
    expect(page.screen).toBe('app');
    expect(page.itemList.map((i) => i.id)).toEqual(['a']);
    expect(page.codes.a.code).toBe('123456');
    expect(calls).toEqual(['list', 'code', 'status']);
    page.stop();
  });

  type Answers = Parameters<typeof fakeApi>[0];
  it.each<[string, Answers]>([
    ['vault_exists', { isUnlocked: () => false, vaultExists: () => Promise.reject('Zugriff verweigert') }],
    ['list_items', { isUnlocked: () => true, listItems: () => Promise.reject('Zugriff verweigert') }],
  ])('a failing %s leads to the create screen with its text', async (_, answers) => {
    const page = new PageState(fakeApi({ ...answers, checkUpdate: () => null }));
    await page.start();
    expect(page.screen).toBe('create');
    expect(page.error).toBe('Zugriff verweigert');
    page.stop();
  });

  it('keeps an update the check finds and ignores a failing check', async () => {
    const found = new PageState(
      fakeApi({ isUnlocked: () => false, vaultExists: () => true, checkUpdate: () => ({ rid: 3, version: '0.3.0' }) }),
    );
    await found.start();
    await vi.advanceTimersByTimeAsync(0);
    expect(found.pendingUpdate?.version).toBe('0.3.0');
    found.stop();

    const failing = new PageState(
      fakeApi({ isUnlocked: () => false, vaultExists: () => true, checkUpdate: () => Promise.reject('offline') }),
    );
    await failing.start();
    await vi.advanceTimersByTimeAsync(0);
    expect(failing.pendingUpdate).toBeNull();
    expect(failing.error).toBe('');
    failing.stop();
  });

  it('starts the code timer and checks for an update once even after a failed start-up', async () => {
    const checkUpdate = vi.fn(() => null);
    const totpCode = vi.fn(() => code('000001'));
    const page = new PageState(
      fakeApi({ isUnlocked: () => Promise.reject('Zugriff verweigert'), checkUpdate, totpCode }),
    );
    await page.start();
    expect(page.screen).toBe('create');
    // The timer runs for the whole life of the page; it only starts calling once the main
    // screen shows.
    page.itemList = [row('a', true)];
    page.screen = 'app';
    await vi.advanceTimersByTimeAsync(2000);
    expect(totpCode).toHaveBeenCalledTimes(2);
    expect(checkUpdate).toHaveBeenCalledTimes(1);
    page.stop();
  });

  it('starts no code timer when the page was torn down while start-up waited', async () => {
    let answer!: (unlocked: boolean) => void;
    const totpCode = vi.fn(() => code('000001'));
    const page = new PageState(
      fakeApi({
        isUnlocked: () => new Promise<boolean>((resolve) => (answer = resolve)),
        vaultExists: () => true,
        checkUpdate: () => null,
        totpCode,
      }),
    );
    const started = page.start();
    await vi.advanceTimersByTimeAsync(0);
    page.stop();
    answer(false);
    await started;
    page.itemList = [row('a', true)];
    page.screen = 'app';
    await vi.advanceTimersByTimeAsync(3000);
    expect(totpCode).not.toHaveBeenCalled();

    // Mounted again, the page starts its timer as usual.
    const restarted = page.start();
    await vi.advanceTimersByTimeAsync(0);
    answer(false);
    await restarted;
    page.screen = 'app';
    await vi.advanceTimersByTimeAsync(1000);
    expect(totpCode).toHaveBeenCalledTimes(1);
    page.stop();
  });

  it('refreshes the codes every second until it is stopped', async () => {
    const totpCode = vi.fn(() => code('000001'));
    const page = new PageState(
      fakeApi({
        isUnlocked: () => true,
        listItems: () => [row('a', true)],
        totpCode,
        syncStatus: () => Promise.reject('nope'),
        checkUpdate: () => null,
      }),
    );
    await page.start();
    expect(page.syncState).toBeNull();
    const afterStart = totpCode.mock.calls.length;
    await vi.advanceTimersByTimeAsync(3000);
    expect(totpCode.mock.calls.length).toBe(afterStart + 3);
    page.stop();
    await vi.advanceTimersByTimeAsync(3000);
    expect(totpCode.mock.calls.length).toBe(afterStart + 3);
  });
});

describe('refreshCodes', () => {
  it('asks once per id, the selected entry first, one call after another', async () => {
    const order: string[] = [];
    let running = 0;
    const page = new PageState(
      fakeApi({
        totpCode: async (id: string) => {
          running++;
          expect(running).toBe(1);
          order.push(id);
          await Promise.resolve();
          running--;
          if (id === 'b') throw 'kein Secret';
          return code(id === 'c' ? '111111' : '222222');
        },
      }),
    );
    page.screen = 'app';
    page.itemList = [row('a', true), row('x', false), row('b', true), row('c', true)];
    page.selected = { ...row('c', true), totp: { secret: 'S', issuer: '', account: '', algorithm: 'Sha1', digits: 6, period: 30 } } as never;
    page.codes = { b: code('999999') };

    await page.refreshCodes();
    expect(order).toEqual(['c', 'a', 'b']);
    expect(Object.keys(page.codes).sort()).toEqual(['a', 'c']);
  });

  it('does nothing outside the main screen', async () => {
    const page = new PageState(fakeApi({}));
    page.screen = 'unlock';
    page.itemList = [row('a', true)];
    page.codes = { a: code('123456') };
    await page.refreshCodes();
    expect(page.codes.a.code).toBe('123456');
  });
});

describe('toasts and copying', () => {
  it('a toast set 500 ms after another goes 900 ms after it was set', () => {
    const page = new PageState(fakeApi({}));
    page.showToast('eins');
    vi.advanceTimersByTime(500);
    page.showToast('zwei');
    vi.advanceTimersByTime(899);
    expect(page.toastText).toBe('zwei');
    vi.advanceTimersByTime(1);
    expect(page.toastText).toBe('');
  });

  it('copies with a toast, reports a failed copy, and ignores an empty text', async () => {
    const writeText = vi.fn(async (_: string) => {});
    vi.stubGlobal('navigator', { clipboard: { writeText } });
    const page = new PageState(fakeApi({}));

    await page.copyWithToast('');
    expect(writeText).not.toHaveBeenCalled();
    expect(page.toastText).toBe('');

    await page.copyWithToast('geheim', 'Passwort kopiert');
    expect(writeText).toHaveBeenCalledWith('geheim');
    expect(page.toastText).toBe('Passwort kopiert');
    expect(page.error).toBe('');

    writeText.mockRejectedValueOnce(new Error('denied'));
    await page.copyWithToast('x');
    expect(page.error).toBe('Kopieren nicht möglich.');
    vi.unstubAllGlobals();
  });
});

describe('derived values', () => {
  it('filters the list by the search and picks the entries with codes', () => {
    const page = new PageState(fakeApi({}));
    page.itemList = [row('GitHub', true), row('Bank', false), row('Gitea', false)];
    page.search = ' git ';
    expect(page.filteredItems.map((i) => i.id)).toEqual(['GitHub', 'Gitea']);
    expect(page.totpItems.map((i) => i.id)).toEqual(['GitHub']);
  });
});

describe('selectItem', () => {
  it('keeps the selection when the entry cannot be read', async () => {
    const page = new PageState(fakeApi({ getItem: () => Promise.reject('Eintrag nicht gefunden.') }));
    const before = { id: 'old' } as never;
    page.selected = before;
    page.showPassword = true;
    await page.selectItem('gone');
    expect(page.selected).toEqual(before);
    expect(page.showPassword).toBe(false);
  });
});
