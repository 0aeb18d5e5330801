// Record factories and the pure helpers the views share.
import type { CustomField, Item, ItemKind, ItemSummary, LoginData, TotpCode, TotpData } from './types';

export function emptyLogin(): LoginData {
  return { username: '', email: '', password: '', url: '', notes: '', custom_fields: [] };
}

export function defaultTotp(): TotpData {
  return { secret: '', issuer: '', account: '', algorithm: 'Sha1', digits: 6, period: 30 };
}

// An empty id asks save_item to create the entry; the native side fills in the times.
export function newItem(kind: ItemKind): Item {
  return {
    id: '',
    kind,
    title: '',
    favorite: false,
    folder: null,
    login: kind === 'login' ? emptyLogin() : null,
    totp: null,
    note: kind === 'note' ? '' : null,
    created_at: 0,
    updated_at: 0,
  };
}

export function newCustomField(): CustomField {
  return { name: '', value: '', hidden: true };
}

// 123456 -> "123 456", 12345678 -> "1234 5678"; other lengths stay as they are.
export function formatCode(code: string): string {
  if (code.length === 6) return code.slice(0, 3) + ' ' + code.slice(3);
  if (code.length === 8) return code.slice(0, 4) + ' ' + code.slice(4);
  return code;
}

export function kindIcon(kind: string): string {
  switch (kind) {
    case 'totp':
      return '🔢';
    case 'note':
      return '📝';
    case 'card':
      return '💳';
    default:
      return '🔑';
  }
}

// The lower-cased title and subtitle of every entry of a listing, made on its first search and
// kept for as long as the listing lives: lower-casing ten thousand entries on every keystroke
// would cost more than the rest of the keystroke. A listing is replaced whole, never changed in
// place, so its texts stay valid.
const loweredTexts = new WeakMap<ItemSummary[], string[]>();

function lowered(items: ItemSummary[]): string[] {
  let texts = loweredTexts.get(items);
  if (!texts) {
    texts = items.flatMap((item) => [item.title.toLowerCase(), item.subtitle.toLowerCase()]);
    loweredTexts.set(items, texts);
  }
  return texts;
}

// Entries whose title or subtitle contains the trimmed, lower-cased search text, in list order.
export function filterItems(items: ItemSummary[], search: string): ItemSummary[] {
  const q = search.trim().toLowerCase();
  if (!q) return items;
  const texts = lowered(items);
  return items.filter((_, i) => texts[2 * i].includes(q) || texts[2 * i + 1].includes(q));
}

// A plain JSON copy that shares nothing with its source (a working copy, a save's argument).
export function plainCopy<T>(value: T): T {
  return JSON.parse(JSON.stringify(value)) as T;
}

// The title after an otpauth link is applied: a title already there (spaces count) stays;
// otherwise the issuer, then the account, then "2FA".
export function otpauthTitle(title: string, totp: TotpData): string {
  if (title !== '') return title;
  return totp.issuer || totp.account || '2FA';
}

// A secret shown hidden: one bullet per UTF-16 code unit, at most 16.
export const MAX_BULLETS = 16;
export function bullets(secret: string): string {
  return '\u2022'.repeat(Math.min(secret.length, MAX_BULLETS));
}

// How much of the code's period is left, in percent of the bar; no code (or a stored period of
// 0, which would divide by zero) shows an empty bar.
export function barPercent(code: TotpCode | undefined): number {
  if (!code || !code.period) return 0;
  return (code.seconds_remaining / code.period) * 100;
}

// A time bar's change of width from `from` to `to` percent of a `trackPx` wide track: linear over
// BAR_MOTION_MS, in steps that each move the edge by at most one device pixel, which is all the eye
// can see of a bar that moves a few pixels a second. The page sets each step itself: this engine
// repaints the window at every display frame while a CSS transition runs, whatever its timing
// function, and each repaint copies the whole window.
export const BAR_MOTION_MS = 900;

export interface BarMotion {
  from: number;
  to: number;
  steps: number;
}

export function barMotion(from: number, to: number, trackPx: number, pixelRatio: number): BarMotion {
  const steps = Math.max(1, Math.ceil((Math.abs(to - from) / 100) * trackPx * pixelRatio));
  return { from, to, steps };
}

// The steps of `motion` due `elapsed` ms into it. A step is due once the straight path is nearer
// to it than to the one before, so the bar is never more than half a step off the path, and a
// timer that fires a little late keeps it well within a device pixel. A step counts from its due
// time on, though the division may land a hair below it.
function stepsReached(motion: BarMotion, elapsed: number): number {
  const reached = Math.floor((elapsed * motion.steps) / BAR_MOTION_MS + 0.5 + 1e-9);
  return Math.min(motion.steps, Math.max(0, reached));
}

// The width the bar shows `elapsed` ms into `motion`: the step nearest to the linear path.
export function barWidthAt(motion: BarMotion, elapsed: number): number {
  return motion.from + ((motion.to - motion.from) * stepsReached(motion, elapsed)) / motion.steps;
}

// How long after `elapsed` the next step is due; undefined once the bar has arrived.
export function nextBarStepIn(motion: BarMotion, elapsed: number): number | undefined {
  const reached = stepsReached(motion, elapsed);
  if (reached >= motion.steps) return undefined;
  return Math.max(0, ((reached + 0.5) * BAR_MOTION_MS) / motion.steps - elapsed);
}

export const NO_CODE = '\u00b7'.repeat(6);
