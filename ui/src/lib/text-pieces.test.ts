import { describe, expect, it } from 'vitest';
import { textPieces } from './text-pieces';

describe('textPieces', () => {
  it.each([
    ['a short text', 'kurz', ['kurz']],
    ['an empty text', '', ['']],
    ['a text of exactly one piece', 'abcdefgh', ['abcdefgh']],
    ['lines', 'eins\nzwei\ndrei\n', ['eins\n', 'zwei\n', 'drei\n']],
    ['a line break before a space', 'ab\ncd ef gh', ['ab\ncd ', 'ef gh']],
    ['words on one line', 'abc def ghi jk', ['abc def ', 'ghi jk']],
    ['a line break in the first half only', 'a\nbcdefghijk', ['a\nbcdefg', 'hijk']],
    ['one unbroken word', 'abcdefghijklmnopqrst', ['abcdefgh', 'ijklmnop', 'qrst']],
    ['a surrogate pair at the cut', 'abcdefg😀hij', ['abcdefg', '😀hij']],
  ])('cuts %s', (_, text, pieces) => {
    expect(textPieces(text, 8)).toEqual(pieces);
  });

  it('keeps a long note whole and every piece within its length', () => {
    const note = Array.from({ length: 40_000 }, (_, i) => (i % 9 === 8 ? 'Zeile\n' : 'Wort' + i + ' ')).join('');
    const pieces = textPieces(note);
    expect(pieces.join('')).toBe(note);
    expect(pieces.length).toBeGreaterThan(20);
    expect(pieces.every((p) => p.length > 0 && p.length <= 8192)).toBe(true);
    expect(pieces.slice(0, -1).every((p) => p.endsWith('\n'))).toBe(true);
  });
});
