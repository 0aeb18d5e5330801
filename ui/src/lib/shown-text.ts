// How an entry's text is shown: a text that came from anywhere (an import, a sync) may carry
// direction controls, which reorder the text around them ("bank.example" + U+202E + "moc.live"
// reads as "bank.exampleevil.com"), and characters that take no room, which hide what separates
// two words. Each of these is shown as a visible mark of its code point instead; the value itself
// is never changed, so what is copied, edited and saved stays as it was.

// Zero-width space to right-to-left mark, the embeddings and overrides, word joiner to invisible
// plus, the isolates, and the zero-width no-break space (byte-order mark). A zero-width joiner
// between two emoji (after a possible variation selector or skin tone) stays: it draws the two
// as one picture, as in a family or a profession, and hides nothing.
const UNSEEN =
  /(?!(?<=\p{Extended_Pictographic}[\u{FE0F}\u{1F3FB}-\u{1F3FF}]?)\u200D(?=\p{Extended_Pictographic}))[\u200B-\u200F\u202A-\u202E\u2060-\u2064\u2066-\u2069\uFEFF]/gu;

export type ShownPart = { text: string; mark: false } | { text: string; mark: true; codePoint: string };

export function hasUnseen(text: string): boolean {
  return text.search(UNSEEN) >= 0;
}

// "U+202E" for the character; every code point in the set lies in the Basic Multilingual Plane.
export function codePointName(character: string): string {
  return 'U+' + character.charCodeAt(0).toString(16).toUpperCase().padStart(4, '0');
}

// The text cut into plain runs and one mark per unseen character, in order; joined back from
// each part's `text` it is the text again.
export function shownParts(text: string): ShownPart[] {
  const parts: ShownPart[] = [];
  let from = 0;
  for (const match of text.matchAll(UNSEEN)) {
    if (match.index > from) parts.push({ text: text.slice(from, match.index), mark: false });
    parts.push({ text: match[0], mark: true, codePoint: codePointName(match[0]) });
    from = match.index + match[0].length;
  }
  if (from < text.length || parts.length === 0) parts.push({ text: text.slice(from), mark: false });
  return parts;
}
