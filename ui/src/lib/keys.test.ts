import { describe, expect, it } from 'vitest';
import { tabIndexAfterKey } from './keys';

describe('the tab list keys', () => {
  it.each([
    ['ArrowRight', 0, 2, 1],
    ['ArrowRight', 1, 2, 0],
    ['ArrowLeft', 0, 2, 1],
    ['ArrowLeft', 2, 3, 1],
    ['Home', 2, 3, 0],
    ['End', 0, 3, 2],
    ['ArrowDown', 0, 2, null],
    ['Enter', 1, 2, null],
    ['ArrowRight', 0, 0, null],
  ])('%s from tab %i of %i selects %s', (key, index, count, expected) => {
    expect(tabIndexAfterKey(key, index, count)).toBe(expected);
  });
});
