import { describe, expect, it } from 'vitest';
import { barSteps, filterItems, formatCode, kindIcon, newItem } from './items';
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

describe('barSteps', () => {
  // A step moves the bar's edge by (change in percent) / 100 * track * pixel ratio / steps.
  it.each([
    ['one second of 30 on a 205 px track', 100, 96.667, 205, 1, 0, 7],
    ['the same on a display with two device pixels per px', 100, 96.667, 205, 2, 0, 14],
    ['a new period, back to full width', 3.333, 100, 205, 1, 0, 199],
    ['a change that starts while the last one still runs', 96.667, 93.333, 205, 1, 3.333, 14],
    ['no change', 50, 50, 205, 1, 0, 1],
    ['a track not laid out yet', 100, 96.667, 0, 1, 0, 1],
  ])('%s', (_, from, to, track, ratio, running, steps) => {
    const count = barSteps(from, to, track, ratio, running);
    expect(count).toBe(steps);
    const movedPx = ((Math.abs(to - from) + Math.abs(running)) / 100) * track * ratio;
    expect(movedPx / count).toBeLessThanOrEqual(1);
  });
});
