import { describe, expect, it } from 'vitest';
import { OVERSCAN_ROWS as M, rowsWindow } from './rows-window';

describe('rows window', () => {
  it.each([
    // count, row height, scrollTop, rowsTop, view height -> start, end
    ['the top of a long list', 10_000, 50, 0, 80, 600, 0, 12 + M],
    ['a list shorter than the view', 5, 50, 0, 80, 600, 0, 5],
    ['scrolled into the rows', 10_000, 50, 80 + 50 * 100, 80, 600, 100 - M, 100 + 12 + M],
    ['scrolled to the end', 10_000, 50, 80 + 50 * 10_000 - 600, 80, 600, 9988 - M, 10_000],
    ['the actions still in view', 10_000, 50, 40, 80, 600, 0, 12 + M],
    ['an empty list', 0, 50, 0, 80, 600, 0, 0],
    ['rows not measured yet', 10_000, 0, 0, 80, 600, 0, 2 * M],
  ])('%s', (_, count, height, scrollTop, rowsTop, view, start, end) => {
    expect(rowsWindow(count, height, scrollTop, rowsTop, view)).toEqual({ start, end });
  });
});
