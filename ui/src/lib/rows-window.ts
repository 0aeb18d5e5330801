// Which rows of a long list to build: those in view plus a margin above and below. Every row has
// the same height, so the rest is stood in for by empty space of the same height.

export const OVERSCAN_ROWS = 10;

export interface RowsWindow {
  start: number; // first row built
  end: number; // one past the last row built
}

// `scrollTop` and `viewHeight` are those of the scrolling box, `rowsTop` is where the first row
// starts inside it; a row height not yet measured builds a first screenful.
export function rowsWindow(count: number, rowHeight: number, scrollTop: number, rowsTop: number, viewHeight: number): RowsWindow {
  if (rowHeight <= 0) return { start: 0, end: Math.min(count, 2 * OVERSCAN_ROWS) };
  const first = Math.floor(Math.max(0, scrollTop - rowsTop) / rowHeight);
  const start = Math.max(0, Math.min(count, first - OVERSCAN_ROWS));
  const end = Math.min(count, first + Math.ceil(viewHeight / rowHeight) + OVERSCAN_ROWS);
  return { start, end: Math.max(start, end) };
}
