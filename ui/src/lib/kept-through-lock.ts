// What the page keeps through a lock when the page itself does not live through it: in the
// desktop window a lock ends the page's web process, with everything the engine held of the
// vault, and a new page shows the unlock screen. What the old page still showed of its own
// settings travels to the new one as text in the page's address; nothing of the vault's content
// is in it.
import type { Tab } from './entries.svelte';
import type { PageState } from './state.svelte';
import type { SyncStatus, UpdateRecord } from './types';

export interface KeptThroughLock {
  tab: Tab;
  search: string;
  showPassword: boolean;
  revealed: Record<number, boolean>;
  generatorLength: number;
  generatorUppercase: boolean;
  generatorDigits: boolean;
  generatorSymbols: boolean;
  syncState: SyncStatus | null;
  pendingUpdate: UpdateRecord | null;
  error: string;
}

export function keptState(page: PageState): KeptThroughLock {
  const { entries, editor, account, update, feedback } = page;
  return {
    tab: entries.tab,
    search: entries.search,
    showPassword: entries.showPassword,
    revealed: { ...entries.revealed },
    generatorLength: editor.generatorLength,
    generatorUppercase: editor.generatorUppercase,
    generatorDigits: editor.generatorDigits,
    generatorSymbols: editor.generatorSymbols,
    syncState: account.syncState,
    pendingUpdate: update.pendingUpdate,
    error: feedback.error,
  };
}

export function restoreKept(page: PageState, kept: KeptThroughLock): void {
  const { entries, editor, account, update, feedback } = page;
  entries.tab = kept.tab;
  entries.search = kept.search;
  entries.showPassword = kept.showPassword;
  entries.revealed = kept.revealed;
  editor.generatorLength = kept.generatorLength;
  editor.generatorUppercase = kept.generatorUppercase;
  editor.generatorDigits = kept.generatorDigits;
  editor.generatorSymbols = kept.generatorSymbols;
  account.syncState = kept.syncState;
  update.pendingUpdate = kept.pendingUpdate;
  feedback.error = kept.error;
}

const isObject = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value);

function isSyncStatus(value: unknown): value is SyncStatus {
  return (
    isObject(value) &&
    typeof value.connected === 'boolean' &&
    typeof value.name === 'string' &&
    typeof value.sub === 'string' &&
    typeof value.last_revision === 'number'
  );
}

function isUpdateRecord(value: unknown): value is UpdateRecord {
  return isObject(value) && typeof value.rid === 'number' && typeof value.version === 'string';
}

function isRevealed(value: unknown): value is Record<number, boolean> {
  return (
    isObject(value) &&
    Object.entries(value).every(([key, shown]) => /^\d+$/.test(key) && typeof shown === 'boolean')
  );
}

// The kept state read back from its text; null for a text this page did not write (a damaged or
// hand-made address), so that the new page starts as on a first start.
export function parseKept(text: string): KeptThroughLock | null {
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return null;
  }
  if (!isObject(value)) return null;
  const length = value.generatorLength;
  const valid =
    (value.tab === 'vault' || value.tab === 'auth') &&
    typeof value.search === 'string' &&
    typeof value.showPassword === 'boolean' &&
    isRevealed(value.revealed) &&
    typeof length === 'number' &&
    Number.isInteger(length) &&
    length >= 8 &&
    length <= 64 &&
    typeof value.generatorUppercase === 'boolean' &&
    typeof value.generatorDigits === 'boolean' &&
    typeof value.generatorSymbols === 'boolean' &&
    (value.syncState === null || isSyncStatus(value.syncState)) &&
    (value.pendingUpdate === null || isUpdateRecord(value.pendingUpdate)) &&
    typeof value.error === 'string';
  return valid ? (value as unknown as KeptThroughLock) : null;
}
