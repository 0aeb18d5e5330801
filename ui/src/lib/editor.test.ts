import { describe, expect, it } from 'vitest';
import { fakeApi, login, row, totp, type Answers } from '../../test-support/fake-api';
import { newItem } from './items';
import { PageState } from './state.svelte';
import type { Item } from './types';

function editorWith(answers: Answers, draft: Item) {
  const api = fakeApi(answers);
  const page = new PageState(api);
  page.screen = 'app';
  page.editor.editing = draft;
  return { api, page };
}

describe('saving', () => {
  it.each<[string, Item, string]>([
    ['a title of spaces', { ...newItem('note'), title: '  \t ' }, 'Bitte einen Titel angeben.'],
    // The title check comes first, even when the secret is missing too.
    ['no title and no secret', { ...newItem('totp'), totp: totp('') }, 'Bitte einen Titel angeben.'],
    ['a code entry whose secret is spaces', { ...newItem('totp'), title: 'ACME', totp: totp('   ') }, 'TOTP-Secret fehlt.'],
    ['a code entry without code data', { ...newItem('totp'), title: 'ACME' }, 'TOTP-Secret fehlt.'],
  ])('with %s shows its check and calls nothing', async (_, draft, text) => {
    const { api, page } = editorWith({}, draft);
    await page.editor.onSave();
    expect(page.feedback.error).toBe(text);
    expect(api.calls).toEqual([]);
    expect(page.editor.editing).not.toBeNull();
  });

  it('drops an empty secret from the working copy, also when the save then stops', async () => {
    const { page } = editorWith({}, { ...newItem('totp'), title: 'ACME', totp: totp(' ') });
    await page.editor.onSave();
    expect(page.editor.editing!.totp).toBeNull();
  });

  it('sends a login with an empty secret without code data, texts untrimmed, then shows it', async () => {
    let sent: Item | undefined;
    const { api, page } = editorWith(
      {
        saveItem: (item: Item) => ((sent = item), 'new-id'),
        listItems: () => [row('new-id')],
        getItem: (id: string) => login(id, ' GitHub '),
      },
      { ...login('', ' GitHub ', 'pw'), totp: totp('') },
    );
    page.feedback.error = 'alt';
    await page.editor.onSave();
    expect(sent).toEqual({ ...login('', ' GitHub ', 'pw'), totp: null });
    expect(api.calls).toEqual(['saveItem', 'listItems', 'getItem']);
    expect([page.editor.editing, page.feedback.error, page.busy]).toEqual([null, '', false]);
    expect(page.entries.selected?.id).toBe('new-id');
    expect(page.entries.showPassword).toBe(false);
  });

  it('sends the secret as typed and a plain copy that later typing does not reach', async () => {
    let sent: Item | undefined;
    const { page } = editorWith(
      { saveItem: (item: Item) => ((sent = item), Promise.reject('Vault ist gesperrt.')) },
      { ...newItem('totp'), title: 'ACME', totp: totp(' jbsw y3dp ') },
    );
    await page.editor.onSave();
    page.editor.editing!.title = 'später';
    expect(sent!.title).toBe('ACME');
    expect(sent!.totp!.secret).toBe(' jbsw y3dp ');
    // A failed save keeps the editor open with its text.
    expect(page.feedback.error).toBe('Vault ist gesperrt.');
    expect(page.busy).toBe(false);
  });

  it('closes the editor when only the reload after a good save fails', async () => {
    const { page } = editorWith(
      { saveItem: () => 'id', listItems: () => Promise.reject('Lesefehler') },
      login('', 'GitHub'),
    );
    await page.editor.onSave();
    expect(page.editor.editing).toBeNull();
    expect(page.feedback.error).toBe('Lesefehler');
  });
});

describe('otpauth links', () => {
  const parsed = (issuer: string, account: string) => ({ ...totp('JBSWY3DPEHPK3PXP', issuer, account), digits: 8 });

  it.each([
    ['', 'ACME', 'ich', 'ACME'],
    ['', '', 'ich', 'ich'],
    ['', '', '', '2FA'],
    ['Mein Konto', 'ACME', 'ich', 'Mein Konto'],
    ['  ', 'ACME', 'ich', '  '],
  ])('title %j with issuer %j and account %j becomes %j', async (title, issuer, account, expected) => {
    const { api, page } = editorWith(
      { parseOtpauth: () => parsed(issuer, account) },
      { ...newItem('totp'), title, totp: totp('') },
    );
    page.editor.otpauthInput = '  otpauth://totp/x?secret=JBSWY3DPEHPK3PXP  ';
    await page.editor.onApplyOtpauth();
    expect(page.editor.editing!.title).toBe(expected);
    expect(page.editor.editing!.totp).toEqual(parsed(issuer, account));
    expect(page.editor.otpauthInput).toBe('');
    expect(page.feedback.toastText).toBe('otpauth übernommen');
    expect((api.parseOtpauth as unknown as { mock: { calls: string[][] } }).mock.calls[0][0]).toBe(
      'otpauth://totp/x?secret=JBSWY3DPEHPK3PXP',
    );
  });

  it('shows a rejected link and leaves it in the field', async () => {
    const { page } = editorWith(
      { parseOtpauth: () => Promise.reject('ungültiges TOTP-Secret') },
      { ...newItem('totp'), totp: totp('ALT') },
    );
    page.editor.otpauthInput = 'otpauth://totp/x?secret=1';
    await page.editor.onApplyOtpauth();
    expect(page.feedback.error).toBe('ungültiges TOTP-Secret');
    expect(page.editor.otpauthInput).toBe('otpauth://totp/x?secret=1');
    expect(page.editor.editing!.totp!.secret).toBe('ALT');
  });

  it('does nothing for a field of spaces', async () => {
    const { api, page } = editorWith({}, newItem('totp'));
    page.editor.otpauthInput = '   ';
    page.feedback.error = 'alt';
    await page.editor.onApplyOtpauth();
    expect(api.calls).toEqual([]);
    expect(page.feedback.error).toBe('alt');
  });
});

describe('working copy', () => {
  it('edits a deep copy that shares nothing with the shown entry', () => {
    const page = new PageState(fakeApi({}));
    const shown = login('a', 'GitHub', 'pw');
    shown.login!.custom_fields = [{ name: 'PIN', value: '1', hidden: true }];
    page.entries.selected = shown;
    page.editor.startEdit();
    page.editor.editing!.login!.custom_fields[0].value = '2';
    page.editor.addCustomField();
    expect(shown.login!.custom_fields).toEqual([{ name: 'PIN', value: '1', hidden: true }]);
    expect(page.entries.showPassword).toBe(true);
  });

  it('adds hidden custom fields at the end and removes one by position', () => {
    const page = new PageState(fakeApi({}));
    page.editor.newLogin();
    page.editor.addCustomField();
    page.editor.addCustomField();
    page.editor.addCustomField();
    const fields = page.editor.editing!.login!.custom_fields;
    fields.forEach((field, i) => (field.name = String(i)));
    page.editor.removeCustomField(1);
    expect(page.editor.editing!.login!.custom_fields).toEqual([
      { name: '0', value: '', hidden: true },
      { name: '2', value: '', hidden: true },
    ]);
  });

  it('starts new entries of each kind in place of the shown one', () => {
    const page = new PageState(fakeApi({}));
    page.entries.selected = login('a', 'A');
    page.editor.otpauthInput = 'alt';
    page.editor.newTotp();
    expect(page.entries.selected).toBeNull();
    expect(page.editor.otpauthInput).toBe('');
    expect(page.editor.editing!.totp).toEqual(totp(''));
    page.editor.newNote();
    expect(page.editor.editing).toMatchObject({ kind: 'note', note: '', login: null });
    page.entries.showPassword = false;
    page.editor.newLogin();
    expect(page.entries.showPassword).toBe(true);
  });

  it('cancelling clears the error and keeps the password shown', () => {
    const page = new PageState(fakeApi({}));
    page.entries.selected = login('a', 'A', 'pw');
    page.editor.startEdit();
    page.feedback.error = 'Bitte einen Titel angeben.';
    page.editor.cancelEdit();
    expect([page.editor.editing, page.feedback.error, page.entries.showPassword]).toEqual([null, '', true]);
  });

  it('puts a generated password into the copy with the generator settings, or nothing on failure', async () => {
    let args: unknown[] = [];
    const page = new PageState(fakeApi({ generatePassword: (...a: never[]) => ((args = a), 'Zufall#1') }));
    page.editor.newLogin();
    page.editor.generatorLength = 32;
    page.editor.generatorDigits = false;
    await page.editor.onGenerate();
    expect(args).toEqual([32, true, false, true]);
    expect(page.editor.editing!.login!.password).toBe('Zufall#1');

    const failing = new PageState(fakeApi({ generatePassword: () => Promise.reject('Länge ungültig') }));
    failing.editor.newLogin();
    await failing.editor.onGenerate();
    expect(failing.editor.editing!.login!.password).toBe('');
    expect(failing.feedback.error).toBe('');
  });
});
