import { flushSync, mount, unmount } from 'svelte';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import CodeBar from './CodeBar.svelte';
import { stubResizeObserver } from '../../test-support/window';
import type { TotpCode } from '../lib/types';

// The media query list for prefers-reduced-motion, stubbed before the bar's modules load; each
// test sets its answer, and may change it while the bar runs.
const motion = vi.hoisted(() => {
  const list = Object.assign(new EventTarget(), { matches: false, media: '(prefers-reduced-motion: reduce)' });
  globalThis.matchMedia = (query: string) => {
    if (!query.includes('prefers-reduced-motion: reduce')) throw new Error(`unexpected query ${query}`);
    return list as unknown as MediaQueryList;
  };
  return {
    prefer(reduce: boolean) {
      list.matches = reduce;
      list.dispatchEvent(new Event('change'));
    },
  };
});

// jsdom lays nothing out: the track is given a width, so that a motion has its pixel steps.
const TRACK_PX = 300;
Object.defineProperty(HTMLDivElement.prototype, 'clientWidth', { get: () => TRACK_PX, configurable: true });

const code = (seconds_remaining: number, period = 30): TotpCode => ({ code: '123456', seconds_remaining, period });

// A bar mounted on its own, with props the test replaces as the code refresh does.
function mountBar(first: TotpCode | undefined) {
  const props = $state({ code: first });
  const target = document.createElement('div');
  document.body.append(target);
  const bar = mount(CodeBar, { target, props });
  flushSync();
  const fill = target.querySelector<HTMLElement>('.bar-fill')!;
  return {
    width: () => parseFloat(fill.style.width),
    refresh(next: TotpCode | undefined) {
      props.code = next;
      flushSync();
    },
    // Runs the timers due within `ms`, and then what their changes schedule on the page.
    advance(ms: number) {
      vi.advanceTimersByTime(ms);
      flushSync();
    },
    destroy: () => unmount(bar),
  };
}

beforeEach(() => {
  vi.useFakeTimers();
  stubResizeObserver();
});

afterEach(() => {
  vi.useRealTimers();
  document.body.replaceChildren();
});

describe('CodeBar', () => {
  it('takes each new width at once and keeps it when less motion is asked for', () => {
    motion.prefer(true);
    const bar = mountBar(code(30));
    expect(bar.width()).toBe(100);
    for (const [seconds, percent] of [[15, 50], [14, 14 / 0.3], [30, 100], [1, 1 / 0.3]]) {
      bar.refresh(code(seconds));
      expect(bar.width()).toBeCloseTo(percent, 9);
      expect(vi.getTimerCount()).toBe(0);
      bar.advance(999);
      expect(bar.width()).toBeCloseTo(percent, 9);
    }
    bar.refresh(undefined);
    expect(bar.width()).toBe(0);
  });

  it('moves over the motion time and sets no timer once it has arrived', () => {
    motion.prefer(false);
    const bar = mountBar(code(30));
    bar.advance(1000);
    expect(bar.width()).toBe(100);
    expect(vi.getTimerCount()).toBe(0);

    bar.refresh(code(15));
    expect(bar.width()).toBe(100);
    bar.advance(600);
    // On the straight path, within one of its 150 steps.
    expect(Math.abs(bar.width() - (100 - (50 * 600) / 900))).toBeLessThanOrEqual(50 / 150);
    bar.advance(400);
    expect(bar.width()).toBe(50);
    expect(vi.getTimerCount()).toBe(0);
  });

  it('lets a refresh with the same width leave a running motion be', () => {
    motion.prefer(false);
    const bar = mountBar(code(30));
    bar.advance(1000);
    bar.refresh(code(15));
    bar.advance(300);
    bar.refresh(code(15));
    bar.advance(700);
    expect(bar.width()).toBe(50);
  });

  it('follows a change of the preference while it runs', () => {
    motion.prefer(false);
    const bar = mountBar(code(30));
    bar.advance(1000);
    bar.refresh(code(15));
    bar.advance(300);
    motion.prefer(true);
    flushSync();
    expect(bar.width()).toBe(50);
    bar.refresh(code(10));
    expect(bar.width()).toBeCloseTo(100 / 3, 9);
  });

  it('stops its steps when it goes', () => {
    motion.prefer(false);
    const bar = mountBar(code(30));
    bar.advance(1000);
    bar.refresh(code(15));
    expect(vi.getTimerCount()).toBe(1);
    bar.destroy();
    expect(vi.getTimerCount()).toBe(0);
  });
});
