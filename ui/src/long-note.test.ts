// A long note in the detail pane and the editor: shown in pieces with its line breaks, while the
// editor's field and the save hold the whole note, character for character.
import { flushSync } from 'svelte';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { redo, undo } from '@codemirror/commands';
import { EditorView } from '@codemirror/view';
import { controlsOf } from '../test-support/controls';
import { mountPage } from '../test-support/page';
import { newItem } from './lib/items';
import type { Item } from './lib/types';

vi.setConfig({ testTimeout: 60_000 });
const until = (check: () => void) => vi.waitFor(check, { timeout: 10_000 });

// About 200,000 characters on many lines, one line among them long and without a space, and
// characters outside the Basic Multilingual Plane across the places a piece might end, and line
// breaks of other systems, which are kept as they came.
const NOTE =
  Array.from({ length: 6000 }, (_, i) => `Zeile ${i}: Schlüssel 😀 ${'x'.repeat(i % 40)}\n`).join('') +
  'y'.repeat(30_000) +
  '🔑'.repeat(5000) +
  'Windows\r\nalter Mac\rEnde\n\n';

afterEach(() => {
  vi.unstubAllGlobals();
  document.body.innerHTML = '';
});

describe('a long note', () => {
  it('shows whole in pieces and is edited and saved whole', async () => {
    const entry: Item = { ...newItem('note'), id: 'n1', title: 'Lang', note: NOTE, created_at: 1, updated_at: 2 };
    const saved: Item[] = [];
    const view = mountPage({
      is_unlocked: () => true,
      list_items: () => [{ id: 'n1', kind: 'note', title: 'Lang', subtitle: '', favorite: false, has_totp: false }],
      sync_status: () => ({ connected: false, name: '', sub: '', last_revision: 0 }),
      get_item: () => structuredClone(entry),
      save_item: ({ item }) => {
        saved.push(item as Item);
        return 'n1';
      },
    });
    const { button, labelled } = controlsOf(view.target);
    await until(() => expect(view.target.querySelector('.list .row')).not.toBeNull());
    (view.target.querySelector('.list .row') as HTMLButtonElement).click();
    await until(() => expect(view.target.querySelector('.detail .note')).not.toBeNull());
    const pieces = [...view.target.querySelectorAll('.detail .note-text > div')].map((p) => p.textContent!);
    expect(pieces.length).toBeGreaterThan(10);
    expect(pieces.join('')).toBe(NOTE);
    // No piece begins with the second half of a character cut in two.
    expect(pieces.every((p) => !/^[\udc00-\udfff]/.test(p))).toBe(true);

    // The field is a multi-line text box named by its label, which holds the whole note.
    const edit = async (): Promise<EditorView> => {
      await until(() => button('Bearbeiten'));
      button('Bearbeiten').click();
      flushSync();
      const field = labelled('Notiz');
      expect(field.getAttribute('role')).toBe('textbox');
      expect(field.getAttribute('aria-multiline')).toBe('true');
      expect(document.getElementById(field.getAttribute('aria-labelledby')!)!.textContent).toBe('Notiz');
      // The line without a space runs on instead of wrapping, which the engine lays out far faster.
      expect(field.classList.contains('cm-lineWrapping')).toBe(false);
      return EditorView.findFromDOM(field)!;
    };
    let editor = await edit();
    expect(editor.state.doc.toString()).toBe(NOTE);
    button('Speichern').click();
    await until(() => expect(saved).toHaveLength(1));
    expect(saved[0].note).toBe(NOTE);

    // Tab is left to the page, which moves the focus on.
    editor = await edit();
    const tab = new KeyboardEvent('keydown', { key: 'Tab', code: 'Tab', bubbles: true, cancelable: true });
    editor.contentDOM.dispatchEvent(tab);
    expect(tab.defaultPrevented).toBe(false);

    // What is typed, undone and typed again is saved as it stands at the end.
    editor.dispatch({ changes: { from: 0, insert: '🔒 ' }, userEvent: 'input.type' });
    editor.dispatch({ changes: { from: editor.state.doc.length, insert: 'weg' }, userEvent: 'input.type' });
    undo(editor);
    expect(editor.state.doc.toString()).toBe('🔒 ' + NOTE);
    undo(editor);
    expect(editor.state.doc.toString()).toBe(NOTE);
    redo(editor);
    const afterMac = editor.state.doc.toString().indexOf('alter Mac') + 'alter Mac'.length;
    editor.dispatch({ changes: { from: afterMac, insert: '\r\n' }, userEvent: 'input.type' });
    const expected = '🔒 ' + NOTE.replace('alter Mac', 'alter Mac\r\n');
    expect(editor.state.doc.toString()).toBe(expected);
    button('Speichern').click();
    await until(() => expect(saved).toHaveLength(2));
    expect(saved[1].note).toBe(expected);
    view.destroy();
  });
});
