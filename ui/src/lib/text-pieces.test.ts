import { describe, expect, it } from 'vitest';
import { hasLongUnbrokenRun, textPieces } from './text-pieces';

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

describe('hasLongUnbrokenRun', () => {
  it.each([
    ['a run of the length', 'ab ' + 'x'.repeat(10), true],
    ['a run one short', 'x'.repeat(9) + ' ' + 'x'.repeat(9), false],
    ['a run broken by a line break', 'x'.repeat(5) + '\n' + 'x'.repeat(5), false],
    ['a run broken by a tab', 'x'.repeat(5) + '\t' + 'x'.repeat(5), false],
    ['a run at the end', 'kurz\n' + 'ä'.repeat(12), true],
    ['an empty text', '', false],
  ])('finds %s: %s', (_, text, found) => {
    expect(hasLongUnbrokenRun(text, 10)).toBe(found);
  });
});
