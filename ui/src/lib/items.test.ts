import { describe, expect, it } from 'vitest';
import {
  BAR_MOTION_MS,
  barMotion,
  barWidthAt,
  filterItems,
  formatCode,
  kindIcon,
  newItem,
  nextBarStepIn,
} from './items';
import type { ItemSummary } from './types';

const summary = (id: string, title: string, subtitle = ''): ItemSummary => ({
  id,
  kind: 'login',
  title,
  subtitle,
  favorite: false,
  has_totp: false,
});

describe('search filter', () => {
  const items = [
    summary('1', 'GitHub'),
    summary('2', 'Bank', 'legit-user'),
    summary('3', 'Mail', 'ich@example.org'),
    summary('4', 'ÄRZTE-Portal'),
  ];

  it.each([
    ['  GIT  ', ['1', '2']],
    ['   ', ['1', '2', '3', '4']],
    ['', ['1', '2', '3', '4']],
    ['example', ['3']],
    ['ärzte', ['4']],
    ['git hub', []],
  ])('%j keeps %j', (search, ids) => {
    expect(filterItems(items, search).map((i) => i.id)).toEqual(ids);
  });

  it('searches a new listing by its own texts, after an earlier listing was searched', () => {
    expect(filterItems(items, 'git').map((i) => i.id)).toEqual(['1', '2']);
    const reloaded = [summary('1', 'Forum'), summary('2', 'Bank', 'ada'), summary('5', 'Gitea'), items[3]];
    expect(filterItems(reloaded, 'git').map((i) => i.id)).toEqual(['5']);
    expect(filterItems(reloaded, 'ada').map((i) => i.id)).toEqual(['2']);
  });
});

describe('formatCode', () => {
  it.each([
    ['123456', '123 456'],
    ['12345678', '1234 5678'],
    ['1234567', '1234567'],
    ['', ''],
  ])('%s is shown as %j', (code, shown) => expect(formatCode(code)).toBe(shown));
});

describe('kindIcon', () => {
  it.each([
    ['totp', '🔢'],
    ['note', '📝'],
    ['card', '💳'],
    ['login', '🔑'],
    ['something', '🔑'],
  ])('%s gives %s', (kind, icon) => expect(kindIcon(kind)).toBe(icon));
});

describe('newItem', () => {
  it('gives a login its empty payload and a note its empty text', () => {
    expect(newItem('login').login).toEqual({
      username: '',
      email: '',
      password: '',
      url: '',
      notes: '',
      custom_fields: [],
    });
    expect(newItem('login').note).toBeNull();
    expect(newItem('note')).toMatchObject({ login: null, note: '', totp: null, id: '' });
    expect(newItem('totp')).toMatchObject({ login: null, note: null, totp: null });
  });

  it('makes a fresh payload every time', () => {
    const a = newItem('login');
    a.login!.custom_fields.push({ name: 'x', value: 'y', hidden: true });
    expect(newItem('login').login!.custom_fields).toEqual([]);
  });
});

describe('time bar motion', () => {
  // Walks a motion as the component does, from one due step to the next, and checks every width
  // it would paint against the straight path, in device pixels.
  it.each([
    ['one second of 30 on a 205 px track', 100, 96.667, 205, 1, 7],
    ['the same on a display with two device pixels per px', 100, 96.667, 205, 2, 14],
    ['a new period, back to full width', 3.333, 100, 205, 1, 199],
    ['a change that starts where a running one had got to', 98.2, 93.333, 205, 1, 10],
    ['a track not laid out yet', 100, 96.667, 0, 1, 1],
  ])('%s', (_, from, to, track, ratio, steps) => {
    const motion = barMotion(from, to, track, ratio);
    expect(motion.steps).toBe(steps);
    const px = (percent: number) => (percent / 100) * track * ratio;
    let elapsed = 0;
    let painted = 0;
    for (let next = nextBarStepIn(motion, 0); next !== undefined; next = nextBarStepIn(motion, elapsed)) {
      expect(next).toBeGreaterThan(0);
      elapsed += next;
      const width = barWidthAt(motion, elapsed);
      const onPath = from + ((to - from) * Math.min(1, elapsed / BAR_MOTION_MS));
      expect(Math.abs(px(width) - px(onPath))).toBeLessThanOrEqual(0.5 + 1e-9);
      // Just before the step was due the bar was still on the one before, as near to the path.
      expect(Math.abs(px(barWidthAt(motion, elapsed - 0.01)) - px(onPath))).toBeLessThanOrEqual(0.5 + 1e-6);
      painted += 1;
    }
    expect(painted).toBe(steps);
    expect(elapsed).toBeCloseTo(BAR_MOTION_MS - BAR_MOTION_MS / (2 * steps), 6);
    expect(barWidthAt(motion, elapsed)).toBeCloseTo(to, 9);
    expect(barWidthAt(motion, 0)).toBe(from);
    expect(barWidthAt(motion, BAR_MOTION_MS * 5)).toBe(to);
  });
});
