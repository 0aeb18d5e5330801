import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeApi, login, pending, row } from '../../test-support/fake-api';
import { PageState } from './state.svelte';

const connected = { connected: true, name: 'Ada', sub: 'u1', last_revision: 4 };
const notConnected = { connected: false, name: '', sub: '', last_revision: 0 };

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe('sign-in', () => {
  it('is guarded while it waits for the browser, then shows the account and syncs', async () => {
    const signIn = pending<unknown>();
    const api = fakeApi({
      syncLogin: () => signIn.promise,
      syncStatus: () => connected,
      syncNow: () => ({ revision: 5, item_count: 1 }),
      listItems: () => [row('a')],
    });
    const page = new PageState(api);
    page.screen = 'app';
    page.feedback.error = 'alt';
    const running = page.account.onSignIn();
    expect([page.account.syncing, page.feedback.error]).toEqual([true, '']);
    signIn.resolve({ sub: 'u1', name: 'Ada' });
    await running;
    expect(api.calls).toEqual(['syncLogin', 'syncStatus', 'syncNow', 'listItems']);
    expect(page.account.syncState).toEqual(connected);
    expect(page.account.syncing).toBe(false);
    // No singular: the count stands before the same word.
    expect(page.feedback.toastText).toBe('Sync ✓ — 1 Einträge');
  });

  it('shows a failed sign-in and runs no sync', async () => {
    const api = fakeApi({ syncLogin: () => Promise.reject('Cloud-Sync ist in dieser Version nicht verfügbar.') });
    const page = new PageState(api);
    await page.account.onSignIn();
    expect(page.feedback.error).toBe('Cloud-Sync ist in dieser Version nicht verfügbar.');
    expect(api.calls).toEqual(['syncLogin']);
    expect(page.account.syncing).toBe(false);
  });
});

describe('sync', () => {
  it('reloads the list and the shown entry, closing its pane when it is gone', async () => {
    const page = new PageState(
      fakeApi({
        syncNow: () => ({ revision: 7, item_count: 0 }),
        listItems: () => [],
        getItem: () => Promise.reject('Eintrag nicht gefunden.'),
      }),
    );
    page.entries.selected = login('a', 'A');
    await page.account.onSync();
    expect(page.entries.selected).toBeNull();
    expect(page.feedback.toastText).toBe('Sync ✓ — 0 Einträge');
    expect(page.feedback.error).toBe('');
  });

  it('replaces the shown entry with its merged form and keeps what was revealed', async () => {
    const page = new PageState(
      fakeApi({ syncNow: () => ({ revision: 7, item_count: 1 }), listItems: () => [row('a')], getItem: () => login('a', 'Neu') }),
    );
    page.entries.selected = login('a', 'Alt');
    page.entries.revealed = { 0: true };
    page.entries.showPassword = true;
    await page.account.onSync();
    expect(page.entries.selected?.title).toBe('Neu');
    expect([page.entries.revealed, page.entries.showPassword]).toEqual([{ 0: true }, true]);
  });

  it.each([
    ['the sync', { syncNow: () => Promise.reject('Server nicht erreichbar') }],
    ['the list reload', { syncNow: () => ({ revision: 1, item_count: 1 }), listItems: () => Promise.reject('Server nicht erreichbar') }],
  ])('shows a failure of %s without a toast', async (_, answers) => {
    const page = new PageState(fakeApi(answers));
    await page.account.onSync();
    expect(page.feedback.error).toBe('Server nicht erreichbar');
    expect(page.feedback.toastText).toBe('');
    expect(page.account.syncing).toBe(false);
  });
});

describe('disconnecting', () => {
  it('signs out, shows the header as not signed in and says so', async () => {
    const page = new PageState(fakeApi({ syncLogout: () => null, syncStatus: () => notConnected }));
    page.account.syncState = connected;
    await page.account.onDisconnect();
    expect(page.account.syncState).toEqual(notConnected);
    expect(page.feedback.toastText).toBe('Lumetra getrennt');
  });

  it('shows nothing when the sign-out fails', async () => {
    const api = fakeApi({ syncLogout: () => Promise.reject('Datei gesperrt') });
    const page = new PageState(api);
    page.account.syncState = connected;
    await page.account.onDisconnect();
    expect(api.calls).toEqual(['syncLogout']);
    expect([page.account.syncState, page.feedback.toastText, page.feedback.error]).toEqual([connected, '', '']);
  });

  it('shows the header as not signed in when the account state cannot be read', async () => {
    const page = new PageState(fakeApi({ syncStatus: () => Promise.reject('kaputt') }));
    page.account.syncState = connected;
    await page.account.refreshSyncStatus();
    expect(page.account.syncState).toBeNull();
  });
});
