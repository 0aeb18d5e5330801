import { describe, expect, it } from 'vitest';
import { shownParts } from './shown-text';

const shown = (text: string) => shownParts(text).map((p) => (p.mark ? `<${p.codePoint}>` : p.text)).join('');

describe('shownParts', () => {
  // The first and last code point of each range, and the neighbours just outside it.
  it.each([
    [0x200a, false],
    [0x200b, true],
    [0x200f, true],
    [0x2010, false],
    [0x2029, false],
    [0x202a, true],
    [0x202e, true],
    [0x202f, false],
    [0x205f, false],
    [0x2060, true],
    [0x2064, true],
    [0x2065, false],
    [0x2066, true],
    [0x2069, true],
    [0x206a, false],
    [0xfefe, false],
    [0xfeff, true],
  ])('marks U+%s: %s', (codePoint, marked) => {
    const character = String.fromCharCode(codePoint);
    const name = 'U+' + codePoint.toString(16).toUpperCase();
    expect(shown('a' + character + 'b')).toBe(marked ? `a<${name}>b` : 'a' + character + 'b');
  });

  it.each([
    ['an override in a URL', 'https://bank.example\u202emoc.live', 'https://bank.example<U+202E>moc.live'],
    ['marks side by side', '\u200b\u200b', '<U+200B><U+200B>'],
    ['an isolate round a right-to-left name', '\u2067שלום\u2069 ok', '<U+2067>שלום<U+2069> ok'],
    ['a byte-order mark at the start', '\ufeffada', '<U+FEFF>ada'],
    ['a plain text', 'GitHub 😀', 'GitHub 😀'],
    ['emoji joined into one', '👩\u200d👩\u200d👧 👩🏽\u200d💻 🏳\ufe0f\u200d🌈', '👩\u200d👩\u200d👧 👩🏽\u200d💻 🏳\ufe0f\u200d🌈'],
    ['a joiner beside only one emoji', 'a\u200d👩 👩\u200d b\u200dc', 'a<U+200D>👩 👩<U+200D> b<U+200D>c'],
    ['an empty text', '', ''],
  ])('shows %s with one mark per character', (_, text, expected) => {
    expect(shown(text)).toBe(expected);
    // Joined back, the parts are the text itself: nothing is dropped or changed.
    expect(shownParts(text).map((p) => p.text).join('')).toBe(text);
  });
});
