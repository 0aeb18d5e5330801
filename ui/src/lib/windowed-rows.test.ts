import { afterEach, describe, expect, it, vi } from 'vitest';
import { OVERSCAN_ROWS as M } from './rows-window';
import { WindowedRows } from './windowed-rows.svelte';

// jsdom lays nothing out: the test gives the boxes their geometry and plays the size observer.
const observers: { report: () => void; watched: Set<Element> }[] = [];
class FakeResizeObserver {
  private readonly watched = new Set<Element>();
  constructor(callback: () => void) {
    observers.push({ report: callback, watched: this.watched });
  }
  observe(element: Element) {
    this.watched.add(element);
  }
  unobserve(element: Element) {
    this.watched.delete(element);
  }
  disconnect() {
    this.watched.clear();
  }
}

function place(element: Element, top: number, height: number) {
  element.getBoundingClientRect = () => ({ top, height }) as DOMRect;
}

// A scrolling box 600 px high at the window's top holding an action row and the rows' box, whose
// first row is `rowHeight` high; the rows' box starts 80 px down when not scrolled.
function layout(style: { gridTemplateColumns: string; rowGap: string }, rowHeight: number) {
  vi.stubGlobal('ResizeObserver', FakeResizeObserver);
  vi.stubGlobal('getComputedStyle', () => style);
  const box = document.createElement('div');
  const actions = document.createElement('div');
  const rowsBox = document.createElement('div');
  const row = document.createElement('button');
  rowsBox.append(row);
  box.append(actions, rowsBox);
  Object.defineProperty(box, 'clientHeight', { value: 600 });
  place(box, 0, 600);
  place(row, 0, rowHeight);
  const scrollTo = (top: number) => {
    box.scrollTop = top;
    place(rowsBox, 80 - top, 0);
    box.dispatchEvent(new Event('scroll'));
  };
  scrollTo(0);
  return { box, actions, rowsBox, row, scrollTo };
}

const ids = (count: number) => Array.from({ length: count }, (_, i) => i);

afterEach(() => {
  observers.length = 0;
  vi.unstubAllGlobals();
});

describe('windowed rows', () => {
  it.each([
    // tracks, gap, row height, scrolled -> first and last item built, space above and below
    ['a list at its top', 'none', 'normal', 50, 0, 0, 12 + M - 1, 0, (1000 - 12 - M) * 50],
    ['a list scrolled into its rows', 'none', 'normal', 50, 80 + 100 * 50, (100 - M) * 1, (100 + 12 + M) * 1 - 1, (100 - M) * 50, (1000 - 100 - 12 - M) * 50],
    ['a grid of three columns', '220px 220px 220px', '14px', 136, 80 + 30 * 150, (30 - M) * 3, (30 + 4 + M) * 3 - 1, (30 - M) * 150, (334 - 30 - 4 - M) * 150],
  ])('%s', (_, tracks, gap, rowHeight, scrolled, first, last, above, below) => {
    const items = ids(1000);
    const view = layout({ gridTemplateColumns: tracks, rowGap: gap }, rowHeight);
    const rows = new WindowedRows(() => items);
    const detachRows = rows.rowsBox(view.rowsBox);
    const detachBox = rows.scrollBox(view.box);
    observers[0].report();
    view.scrollTo(scrolled);
    expect([rows.built[0], rows.built.at(-1), rows.spaceAbove, rows.spaceBelow]).toEqual([first, last, above, below]);
    detachBox?.();
    detachRows?.();
  });

  it('builds a first screenful until a row is measured, and keeps the pitch while no row is built', () => {
    const items = ids(1000);
    const view = layout({ gridTemplateColumns: 'none', rowGap: 'normal' }, 50);
    const rows = new WindowedRows(() => items);
    rows.rowsBox(view.rowsBox);
    rows.scrollBox(view.box);
    expect(rows.built).toEqual(ids(2 * M));
    observers[0].report();
    expect(rows.built).toEqual(ids(12 + M));

    view.row.remove();
    observers[0].report();
    expect(rows.spaceBelow).toBe((1000 - 12 - M) * 50);
  });

  it('watches the box and every child it gains for changes of size', async () => {
    const view = layout({ gridTemplateColumns: 'none', rowGap: 'normal' }, 50);
    const rows = new WindowedRows(() => ids(10));
    rows.rowsBox(view.rowsBox);
    const detach = rows.scrollBox(view.box);
    expect([...observers[0].watched]).toEqual([view.box, view.actions, view.rowsBox]);
    const editorCard = document.createElement('div');
    view.box.insertBefore(editorCard, view.rowsBox);
    await Promise.resolve();
    expect([...observers[0].watched]).toEqual([view.box, view.actions, editorCard, view.rowsBox]);
    detach?.();
    expect(observers[0].watched.size).toBe(0);
  });
});
