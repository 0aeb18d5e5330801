import { describe, expect, it, vi } from 'vitest';
import { fakeApi, pending } from '../../test-support/fake-api';
import { PageState } from './state.svelte';

const entered = {
  listItems: () => [],
  syncStatus: () => ({ connected: false, name: '', sub: '', last_revision: 0 }),
};

describe('creating the vault', () => {
  it.each([
    ['7 characters', '1234567', '1234567', 'Master-Passwort: mindestens 8 Zeichen.'],
    ['7 characters with another repeat', '1234567', 'abcdefg', 'Master-Passwort: mindestens 8 Zeichen.'],
    ['nothing', '', '', 'Master-Passwort: mindestens 8 Zeichen.'],
    ['two different 8-character passwords', '12345678', '12345679', 'Die Passwörter stimmen nicht überein.'],
  ])('with %s shows its own check and calls nothing', async (_, password, repeat, text) => {
    const api = fakeApi({});
    const page = new PageState(api);
    page.screen = 'create';
    page.feedback.error = 'alt';
    page.gate.createPassword = password;
    page.gate.createRepeat = repeat;
    await page.gate.onCreate();
    expect(page.feedback.error).toBe(text);
    expect(api.calls).toEqual([]);
    expect(page.busy).toBe(false);
  });

  it('passes four characters outside the BMP (8 code units) on and shows the native answer', async () => {
    const api = fakeApi({ createVault: () => Promise.reject('Master-Passwort muss mindestens 8 Zeichen haben.') });
    const page = new PageState(api);
    page.screen = 'create';
    page.gate.createPassword = page.gate.createRepeat = '😀😀😀😀';
    await page.gate.onCreate();
    expect(api.calls).toEqual(['createVault']);
    expect(page.feedback.error).toBe('Master-Passwort muss mindestens 8 Zeichen haben.');
    expect(page.gate.createPassword).toBe('😀😀😀😀');
    expect(page.screen).toBe('create');
  });

  it('is busy until the list and account are loaded, then empties both fields', async () => {
    const list = pending<never[]>();
    const api = fakeApi({ ...entered, createVault: () => null, listItems: () => list.promise });
    const page = new PageState(api);
    page.screen = 'create';
    page.gate.createPassword = page.gate.createRepeat = 'korrekt-pferd';
    const creating = page.gate.onCreate();
    await vi.waitFor(() => expect(page.screen).toBe('app'));
    expect(page.busy).toBe(true);
    list.resolve([]);
    await creating;
    expect(page.busy).toBe(false);
    expect([page.gate.createPassword, page.gate.createRepeat]).toEqual(['', '']);
    expect(api.calls).toEqual(['createVault', 'listItems', 'syncStatus']);
  });
});

describe('unlocking', () => {
  it('sends even an empty field and shows the native answer, keeping what was typed', async () => {
    const api = fakeApi({ unlockVault: (pw: string) => Promise.reject(pw === '' ? 'Falsches Master-Passwort.' : 'x') });
    const page = new PageState(api);
    page.screen = 'unlock';
    await page.gate.onUnlock();
    expect(page.feedback.error).toBe('Falsches Master-Passwort.');
    expect(page.screen).toBe('unlock');
    expect(page.busy).toBe(false);
  });

  it('clears the old error, empties the field and enters the main screen', async () => {
    const page = new PageState(fakeApi({ ...entered, unlockVault: () => null }));
    page.screen = 'unlock';
    page.feedback.error = 'Falsches Master-Passwort.';
    page.gate.unlockPassword = 'korrekt-pferd';
    await page.gate.onUnlock();
    expect([page.screen, page.feedback.error, page.gate.unlockPassword]).toEqual(['app', '', '']);
  });
});
