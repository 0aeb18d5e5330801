import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { code, fakeApi, login, pending, row, totp, type Answers } from '../../test-support/fake-api';
import { CODE_REQUESTS_IN_FLIGHT } from './codes.svelte';
import { PageState } from './state.svelte';

const notConnected = { connected: false, name: '', sub: '', last_revision: 0 };

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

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
    expect(page.feedback.error).toBe('');
    expect(document.title).toBe('Quillhaven');
    page.stop();
  });

  it('goes straight to the main screen with the list loaded when the vault is open', async () => {
    const api = fakeApi({
      isUnlocked: () => true,
      listItems: () => [row('a', true)],
      totpCode: () => code('123456'),
      syncStatus: () => notConnected,
      checkUpdate: () => null,
    });
    const page = new PageState(api);
    // The page reloaded on the "2FA" tab, whose card for the entry is built.
    page.codes.showCards(['a']);
    await page.start();
    expect(page.screen).toBe('app');
    expect(page.entries.itemList.map((i) => i.id)).toEqual(['a']);
    expect(page.codes.codes.a.code).toBe('123456');
    expect(api.calls).toEqual(['isUnlocked', 'listItems', 'totpCode', 'syncStatus', 'checkUpdate']);
    page.stop();
  });

  it.each<[string, Answers]>([
    ['is_unlocked', { isUnlocked: () => Promise.reject('Zugriff verweigert') }],
    ['vault_exists', { isUnlocked: () => false, vaultExists: () => Promise.reject('Zugriff verweigert') }],
    ['list_items', { isUnlocked: () => true, listItems: () => Promise.reject('Zugriff verweigert') }],
  ])('a failing %s leads to the create screen with its text', async (_, answers) => {
    const page = new PageState(fakeApi({ ...answers, checkUpdate: () => null }));
    await page.start();
    expect(page.screen).toBe('create');
    expect(page.feedback.error).toBe('Zugriff verweigert');
    page.stop();
  });

  // The start does not wait for the check; the test waits for the answer the page got, whose
  // handlers the page attached first, so they have run once this wait is over.
  const checkAnswered = async (api: ReturnType<typeof fakeApi>) => {
    const answer = vi.mocked(api.checkUpdate).mock.results[0]?.value;
    expect(answer).toBeInstanceOf(Promise);
    await answer.then(
      () => {},
      () => {},
    );
  };

  it('keeps an update the check finds and ignores a failing check', async () => {
    const foundApi = fakeApi({ isUnlocked: () => false, vaultExists: () => true, checkUpdate: () => ({ rid: 3, version: '0.3.0' }) });
    const found = new PageState(foundApi);
    await found.start();
    await checkAnswered(foundApi);
    expect(found.update.pendingUpdate?.version).toBe('0.3.0');
    found.stop();

    const failingApi = fakeApi({ isUnlocked: () => false, vaultExists: () => true, checkUpdate: () => Promise.reject('offline') });
    const failing = new PageState(failingApi);
    await failing.start();
    await checkAnswered(failingApi);
    expect(failing.update.pendingUpdate).toBeNull();
    expect(failing.feedback.error).toBe('');
    failing.stop();
  });

  it('runs the code timer for the whole life of the page, calling only on the main screen', async () => {
    const totpCode = vi.fn(() => code('000001'));
    const page = new PageState(
      fakeApi({ isUnlocked: () => Promise.reject('Zugriff verweigert'), checkUpdate: () => null, totpCode }),
    );
    await page.start();
    page.entries.itemList = [row('a', true)];
    page.codes.showCards(['a']);
    await vi.advanceTimersByTimeAsync(2000);
    expect(totpCode).not.toHaveBeenCalled();
    page.screen = 'app';
    await vi.advanceTimersByTimeAsync(3000);
    expect(totpCode).toHaveBeenCalledTimes(3);
    page.stop();
    await vi.advanceTimersByTimeAsync(3000);
    expect(totpCode).toHaveBeenCalledTimes(3);
  });

  it('starts each code run just after a whole second of the clock', async () => {
    vi.setSystemTime(new Date(1_800_000_000_700));
    const totpCode = vi.fn(() => code('000001'));
    const page = new PageState(
      fakeApi({ isUnlocked: () => Promise.reject('Zugriff verweigert'), checkUpdate: () => null, totpCode }),
    );
    await page.start();
    page.entries.itemList = [row('a', true)];
    page.screen = 'app';
    page.codes.showCards(['a']);
    await vi.advanceTimersByTimeAsync(0);
    totpCode.mockClear();
    await vi.advanceTimersByTimeAsync(304);
    expect(totpCode).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(totpCode).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(999);
    expect(totpCode).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(totpCode).toHaveBeenCalledTimes(2);
    page.stop();
  });

  it('starts no code timer when the page was torn down while start-up waited', async () => {
    const answer = pending<boolean>();
    const totpCode = vi.fn(() => code('000001'));
    const page = new PageState(
      fakeApi({ isUnlocked: () => answer.promise, vaultExists: () => true, checkUpdate: () => null, totpCode }),
    );
    const started = page.start();
    page.stop();
    answer.resolve(false);
    await started;
    page.entries.itemList = [row('a', true)];
    page.codes.showCards(['a']);
    page.screen = 'app';
    await vi.advanceTimersByTimeAsync(3000);
    expect(totpCode).not.toHaveBeenCalled();
  });
});

describe('refreshCodes', () => {
  it('asks once per id, the selected entry first, then the cards built, and replaces the map once every answer is in', async () => {
    const order: string[] = [];
    const answers = new Map<string, ReturnType<typeof pending<ReturnType<typeof code>>>>();
    const page = new PageState(
      fakeApi({
        totpCode: (id: string) => {
          order.push(id);
          const answer = pending<ReturnType<typeof code>>();
          answers.set(id, answer);
          return answer.promise;
        },
      }),
    );
    page.entries.itemList = [row('a', true), row('x'), row('b', true), row('c', true), row('d', true)];
    page.entries.selected = { ...login('c', 'c'), totp: totp() };
    page.codes.showCards(['a', 'b', 'c']);
    page.screen = 'app';
    const before = { b: code('999999'), gone: code('888888') };
    page.codes.codes = before;

    const run = page.codes.refreshCodes();
    expect(order).toEqual(['c', 'a', 'b']);
    // Answers arriving out of order change nothing until the last one is in.
    answers.get('a')!.resolve(code('222222'));
    answers.get('b')!.reject('kein Secret');
    await Promise.resolve();
    expect(page.codes.codes).toBe(before);
    answers.get('c')!.resolve(code('111111'));
    await run;
    expect(page.codes.codes).toEqual({ c: code('111111'), a: code('222222') });
    expect(Object.keys(page.codes.codes)).toEqual(['c', 'a']);
  });

  it('asks for no code that is not on screen, and at once for a card that comes into view', async () => {
    const totpCode = vi.fn((id: string) => code(id === 'a' ? '111111' : '222222'));
    const page = new PageState(fakeApi({ totpCode }));
    page.screen = 'app';
    page.entries.itemList = [row('a', true), row('b', true)];
    await page.codes.refreshCodes();
    expect(totpCode).not.toHaveBeenCalled();
    page.codes.showCards(['b']);
    await vi.waitFor(() => expect(page.codes.codes.b?.code).toBe('222222'));
    expect(totpCode.mock.calls).toEqual([['b']]);
    // Cards whose codes are there already wait for the next second.
    page.codes.showCards(['b']);
    expect(totpCode).toHaveBeenCalledTimes(1);
  });

  it('leaves the codes alone outside the main screen', async () => {
    const page = new PageState(fakeApi({}));
    page.screen = 'unlock';
    page.entries.itemList = [row('a', true)];
    page.codes.codes = { a: code('123456') };
    await page.codes.refreshCodes();
    expect(page.codes.codes.a.code).toBe('123456');
  });

  it('starts no run while one waits, and one more run after it when asked meanwhile', async () => {
    const answers: ReturnType<typeof pending<ReturnType<typeof code>>>[] = [];
    const page = new PageState(
      fakeApi({
        totpCode: () => {
          answers.push(pending<ReturnType<typeof code>>());
          return answers.at(-1)!.promise;
        },
      }),
    );
    page.entries.itemList = [row('a', true)];
    page.codes.showCards(['a']);
    page.screen = 'app';
    const first = page.codes.refreshCodes();
    await page.codes.refreshCodes();
    await page.codes.refreshCodes();
    expect(answers).toHaveLength(1);
    answers[0].resolve(code('111111'));
    await vi.waitFor(() => expect(answers).toHaveLength(2));
    expect(page.codes.codes.a.code).toBe('111111');
    answers[1].resolve(code('222222'));
    await first;
    expect(answers).toHaveLength(2);
    expect(page.codes.codes.a.code).toBe('222222');
  });

  it('keeps at most a fixed number of requests open, asking the next as each answer comes in', async () => {
    const open: ReturnType<typeof pending<ReturnType<typeof code>>>[] = [];
    const asked: string[] = [];
    const page = new PageState(
      fakeApi({
        totpCode: (id: string) => {
          asked.push(id);
          open.push(pending<ReturnType<typeof code>>());
          return open.at(-1)!.promise;
        },
      }),
    );
    const ids = Array.from({ length: CODE_REQUESTS_IN_FLIGHT + 5 }, (_, i) => `e${i}`);
    page.entries.itemList = ids.map((id) => row(id, true));
    page.codes.showCards(ids);
    page.screen = 'app';
    const run = page.codes.refreshCodes();
    expect(asked).toEqual(ids.slice(0, CODE_REQUESTS_IN_FLIGHT));
    open[3].reject('kein Secret');
    await vi.waitFor(() => expect(asked).toHaveLength(CODE_REQUESTS_IN_FLIGHT + 1));
    for (let i = 0; i < ids.length; ++i) {
      await vi.waitFor(() => expect(open.length).toBeGreaterThan(i));
      if (i !== 3) open[i].resolve(code(String(100000 + i)));
    }
    await run;
    expect(asked).toEqual(ids);
    expect(Object.keys(page.codes.codes)).toEqual(ids.filter((_, i) => i !== 3));
  });
});

describe('toasts and copying', () => {
  it('clears a toast 1400 ms after it was set, without cancelling an earlier clearing', () => {
    const page = new PageState(fakeApi({}));
    page.feedback.showToast('eins');
    vi.advanceTimersByTime(1399);
    expect(page.feedback.toastText).toBe('eins');
    vi.advanceTimersByTime(1);
    expect(page.feedback.toastText).toBe('');

    page.feedback.showToast('eins');
    vi.advanceTimersByTime(500);
    page.feedback.showToast('zwei');
    vi.advanceTimersByTime(899);
    expect(page.feedback.toastText).toBe('zwei');
    vi.advanceTimersByTime(1);
    expect(page.feedback.toastText).toBe('');
  });

  it('copies with a toast, reports a failed copy, and ignores an empty text', async () => {
    const writeText = vi.fn(async (_: string) => {});
    vi.stubGlobal('navigator', { clipboard: { writeText } });
    const { feedback } = new PageState(fakeApi({}));

    await feedback.copyWithToast('');
    expect(writeText).not.toHaveBeenCalled();
    expect(feedback.toastText).toBe('');

    await feedback.copyWithToast('geheim', 'Passwort kopiert');
    expect(writeText).toHaveBeenCalledWith('geheim');
    expect(feedback.toastText).toBe('Passwort kopiert');

    await feedback.copyWithToast('x');
    expect(feedback.toastText).toBe('Kopiert');
    expect(feedback.error).toBe('');

    writeText.mockRejectedValueOnce(new Error('denied'));
    await feedback.copyWithToast('y');
    expect(feedback.error).toBe('Kopieren nicht möglich.');
  });
});

describe('derived values', () => {
  it('filters the list by the search and picks the entries with codes from what passes', () => {
    const { entries } = new PageState(fakeApi({}));
    entries.itemList = [row('1', true, 'GitHub'), row('2', false, 'Bank', 'legit-user'), row('3', true, 'Mail')];
    entries.search = ' GIT ';
    expect(entries.filteredItems.map((i) => i.id)).toEqual(['1', '2']);
    expect(entries.totpItems.map((i) => i.id)).toEqual(['1']);
  });
});

describe('selecting a row', () => {
  it('closes the editor, hides secrets and shows the entry, then refreshes its code first', async () => {
    const api = fakeApi({ getItem: () => ({ ...login('a', 'A'), totp: totp() }), totpCode: () => code('123456') });
    const page = new PageState(api);
    page.screen = 'app';
    page.editor.editing = login('', 'Entwurf');
    page.entries.showPassword = true;
    page.entries.revealed = { 0: true };
    await page.entries.selectItem('a');
    expect([page.editor.editing, page.entries.showPassword, page.entries.revealed]).toEqual([null, false, {}]);
    expect(page.entries.selected?.id).toBe('a');
    expect(api.calls).toEqual(['getItem', 'totpCode']);
  });

  it('keeps the shown entry when the row cannot be read', async () => {
    const page = new PageState(fakeApi({ getItem: () => Promise.reject('Eintrag nicht gefunden.') }));
    const before = login('old', 'Alt');
    page.entries.selected = before;
    await page.entries.selectItem('gone');
    expect(page.entries.selected).toBe(before);
    expect(page.feedback.error).toBe('');
  });
});

describe('deleting an entry', () => {
  it.each([
    ['the entry shown', 'a', null],
    ['another entry', 'b', 'a'],
  ])('deletes %s and loads the list again', async (_, id, shownAfter) => {
    const api = fakeApi({ deleteItem: () => null, listItems: () => [row('c')] });
    const page = new PageState(api);
    page.entries.selected = login('a', 'A');
    await page.entries.onDelete(id);
    expect((api.deleteItem as unknown as { mock: { calls: string[][] } }).mock.calls).toEqual([[id]]);
    expect(page.entries.selected?.id ?? null).toBe(shownAfter);
    expect(page.entries.itemList.map((i) => i.id)).toEqual(['c']);
    expect(api.calls).toEqual(['deleteItem', 'listItems']);
  });

  it('leaves the entry shown and the list as they were when the delete fails', async () => {
    const api = fakeApi({ deleteItem: () => Promise.reject('Vault ist gesperrt.') });
    const page = new PageState(api);
    page.entries.selected = login('a', 'A');
    page.entries.itemList = [row('a')];
    await page.entries.onDelete('a');
    expect(page.entries.selected?.id).toBe('a');
    expect(page.entries.itemList.map((i) => i.id)).toEqual(['a']);
    expect(page.feedback.error).toBe('');
    expect(api.calls).toEqual(['deleteItem']);
  });
});

describe('locking', () => {
  it('clears the entries and codes, keeps tab, search and error, and shows the unlock screen', async () => {
    const page = new PageState(fakeApi({ lockVault: () => null }));
    page.screen = 'app';
    page.entries.tab = 'auth';
    page.entries.search = 'git';
    page.feedback.error = 'Sync fehlgeschlagen';
    page.entries.itemList = [row('a', true)];
    page.entries.selected = login('a', 'A');
    page.editor.editing = login('a', 'A');
    page.codes.codes = { a: code('123456') };
    page.editor.otpauthInput = 'otpauth://totp/A?secret=JBSWY3DPEHPK3PXP';
    await page.onLock();
    expect(page.screen).toBe('unlock');
    expect([page.entries.selected, page.editor.editing, page.entries.itemList, page.codes.codes]).toEqual([null, null, [], {}]);
    expect([page.entries.filteredItems, page.entries.totpItems, page.editor.otpauthInput]).toEqual([[], [], '']);
    expect([page.entries.tab, page.entries.search, page.feedback.error]).toEqual(['auth', 'git', 'Sync fehlgeschlagen']);
  });

  // Each flow is started on the main screen, the vault is locked while its answer is on the way,
  // and the answer comes after the lock, or after the next unlock.
  it.each([
    ['the listing', { listItems: () => [row('a', true)] }, (page: PageState) => page.entries.refreshList()],
    ['a selected entry', { getItem: () => login('a', 'A') }, (page: PageState) => page.entries.selectItem('a')],
    [
      'the codes',
      { totpCode: () => code('123456') },
      (page: PageState) => {
        page.entries.selected = { ...login('a', 'A'), totp: totp() };
        return page.codes.refreshCodes();
      },
    ],
    [
      'an entry reloaded by a sync',
      { getItem: () => login('a', 'A') },
      (page: PageState) => {
        page.entries.selected = login('a', 'A');
        return page.account.onSync();
      },
    ],
  ] as const)('keeps nothing of %s answered after the lock', async (_, late, flow) => {
    for (const unlockedAgain of [false, true]) {
      const held = pending<void>();
      const answers: Answers = { lockVault: () => null, syncNow: () => ({ revision: 1, item_count: 1 }), listItems: () => [] };
      for (const [name, answer] of Object.entries(late)) {
        answers[name as keyof Answers] = () => held.promise.then(answer);
      }
      const api = fakeApi(answers);
      const page = new PageState(api);
      page.screen = 'app';
      const running = flow(page);
      const [asked] = Object.keys(late);
      for (let turn = 0; turn < 20 && !api.calls.includes(asked); turn++) await Promise.resolve();
      expect(api.calls).toContain(asked);
      await page.onLock();
      if (unlockedAgain) page.screen = 'app';
      held.resolve();
      await running;
      expect([page.entries.itemList, page.entries.selected, page.codes.codes]).toEqual([[], null, {}]);
    }
  });

  it('stays on the main screen with everything shown when the lock fails', async () => {
    const page = new PageState(fakeApi({ lockVault: () => Promise.reject('kaputt') }));
    page.screen = 'app';
    page.entries.itemList = [row('a')];
    await page.onLock();
    expect(page.screen).toBe('app');
    expect(page.entries.itemList).toHaveLength(1);
    expect(page.feedback.error).toBe('');
  });
});
