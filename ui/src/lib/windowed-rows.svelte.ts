// A long list or grid of rows of one height in a scrolling box, of which only the rows in view
// (and a margin around them) are built; padding above and below stands in for the others.
//
// The rows' place and pitch and the grid's column count are read from the laid-out page whenever
// it can have moved them: the scrolling box or one of its children (the rows' box among them)
// changed size, or a child came or went.
import type { Attachment } from 'svelte/attachments';
import { rowsWindow } from './rows-window';

export class WindowedRows<T> {
  private scrollTop = $state(0);
  private viewHeight = $state(0);
  // Where the first row starts inside the scrolling box, and the distance from one row to the next.
  private rowsTop = $state(0);
  private rowPitch = $state(0);
  private columns = $state(1);
  private rowsBoxElement: HTMLElement | undefined;

  private readonly rowCount = $derived.by(() => Math.ceil(this.items().length / this.columns));
  private readonly shown = $derived(
    rowsWindow(this.rowCount, this.rowPitch, this.scrollTop, this.rowsTop, this.viewHeight),
  );

  // The items of the rows built, in order.
  readonly built = $derived.by(() => this.items().slice(this.shown.start * this.columns, this.shown.end * this.columns));
  // The padding, in pixels, above and below the rows built.
  readonly spaceAbove = $derived(this.shown.start * this.rowPitch);
  readonly spaceBelow = $derived((this.rowCount - this.shown.end) * this.rowPitch);

  constructor(private readonly items: () => readonly T[]) {}

  // For the scrolling box.
  readonly scrollBox: Attachment<HTMLElement> = (box) => {
    const onScroll = () => (this.scrollTop = box.scrollTop);
    box.addEventListener('scroll', onScroll);
    // Border boxes: the rows' box keeps its size while scrolling moves its padding and rows.
    const sizes = new ResizeObserver(() => this.measure(box));
    const watch = () => {
      sizes.disconnect();
      for (const element of [box, ...box.children]) sizes.observe(element, { box: 'border-box' });
    };
    const children = new MutationObserver(watch);
    children.observe(box, { childList: true });
    watch();
    return () => {
      box.removeEventListener('scroll', onScroll);
      children.disconnect();
      sizes.disconnect();
    };
  };

  // For the box that holds the rows, a child of the scrolling box.
  readonly rowsBox: Attachment<HTMLElement> = (rows) => {
    this.rowsBoxElement = rows;
    return () => (this.rowsBoxElement = undefined);
  };

  // A pitch is kept while no row is built to measure it by.
  private measure(box: HTMLElement): void {
    const rows = this.rowsBoxElement;
    if (!rows) return;
    this.viewHeight = box.clientHeight;
    this.rowsTop = rows.getBoundingClientRect().top - box.getBoundingClientRect().top + box.scrollTop;
    const style = getComputedStyle(rows);
    const tracks = style.gridTemplateColumns;
    this.columns = tracks === 'none' ? 1 : Math.max(1, tracks.split(' ').filter(Boolean).length);
    const row = rows.firstElementChild;
    if (row) this.rowPitch = row.getBoundingClientRect().height + (parseFloat(style.rowGap) || 0);
  }
}
