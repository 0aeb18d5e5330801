// A long text cut into pieces for showing, so that the engine need lay out only the pieces in
// view: a note of 1 MB laid out whole takes it seconds. Joined, the pieces are the text.

export const PIECE_LENGTH = 8192;

// Each piece ends after a line break where one lies in the second half of its room, else after
// a space there, else at its full length (never between the two halves of a surrogate pair).
export function textPieces(text: string, length = PIECE_LENGTH): string[] {
  const pieces: string[] = [];
  let from = 0;
  while (text.length - from > length) {
    const room = text.slice(from, from + length);
    let end = room.lastIndexOf('\n') + 1;
    if (end <= length / 2) end = room.lastIndexOf(' ') + 1;
    if (end <= length / 2) {
      end = length;
      const last = room.charCodeAt(length - 1);
      if (last >= 0xd800 && last <= 0xdbff) end -= 1;
    }
    pieces.push(room.slice(0, end));
    from += end;
  }
  pieces.push(text.slice(from));
  return pieces;
}

// Whether the text holds a run of at least `length` characters without white space, as a key
// pasted without its line breaks: a field that wraps such a run takes the engine several times as
// long to lay out as one that lets it run on.
export function hasLongUnbrokenRun(text: string, length = 10_000): boolean {
  let run = 0;
  for (let i = 0; i < text.length; ++i) {
    const c = text.charCodeAt(i);
    run = c === 0x20 || c === 0x0a || c === 0x09 || c === 0x0d ? 0 : run + 1;
    if (run >= length) return true;
  }
  return false;
}
