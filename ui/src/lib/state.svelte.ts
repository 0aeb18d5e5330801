// The page's whole state, its derived values, and the refreshes and start-up that several views
// share. Everything lives in memory for the life of the page.
import { api as defaultApi, type Api } from './api';
import { filterItems } from './items';
import type { Item, ItemSummary, SyncStatus, TotpCode, UpdateRecord } from './types';

export type Screen = 'loading' | 'create' | 'unlock' | 'app';
export type Tab = 'vault' | 'auth';

const TOAST_MS = 1400;
const CODE_REFRESH_MS = 1000;

// The page shows a rejection as its text, unchanged.
export function errorText(rejection: unknown): string {
  return typeof rejection === 'string' ? rejection : String(rejection);
}

export class PageState {
  screen = $state<Screen>('loading');
  busy = $state(false);
  error = $state('');
  toastText = $state('');
  createPassword = $state('');
  createRepeat = $state('');
  unlockPassword = $state('');
  itemList = $state<ItemSummary[]>([]);
  search = $state('');
  tab = $state<Tab>('vault');
  selected = $state<Item | null>(null);
  editing = $state<Item | null>(null);
  showPassword = $state(false);
  revealed = $state<Record<number, boolean>>({});
  otpauthInput = $state('');
  pendingUpdate = $state<UpdateRecord | null>(null);
  installing = $state(false);
  updateProgress = $state(0);
  codes = $state<Record<string, TotpCode>>({});
  syncState = $state<SyncStatus | null>(null);
  syncing = $state(false);
  generatorLength = $state(20);
  generatorUppercase = $state(true);
  generatorDigits = $state(true);
  generatorSymbols = $state(true);
  codeTimer: ReturnType<typeof setInterval> | undefined;
  // Counts tear-downs: a start-up still waiting for its first answers when the page is torn down
  // must not start a timer that nothing would stop.
  private teardowns = 0;

  filteredItems = $derived(filterItems(this.itemList, this.search));
  totpItems = $derived(this.filteredItems.filter((item) => item.has_totp));

  readonly api: Api;

  constructor(api: Api = defaultApi) {
    this.api = api;
  }

  // Earlier clearings are not cancelled: a toast set soon after another goes when the first
  // one's time is up.
  showToast(text: string): void {
    this.toastText = text;
    setTimeout(() => {
      this.toastText = '';
    }, TOAST_MS);
  }

  async copyText(text: string): Promise<boolean> {
    try {
      await navigator.clipboard.writeText(text);
      return true;
    } catch {
      return false;
    }
  }

  async copyWithToast(text: string, message = 'Kopiert'): Promise<void> {
    if (!text) return;
    if (await this.copyText(text)) this.showToast(message);
    else this.error = 'Kopieren nicht möglich.';
  }

  async refreshList(): Promise<void> {
    this.itemList = await this.api.listItems();
    await this.refreshCodes();
  }

  // One call per entry with a code, the selected entry first, strictly one after another; the
  // map is replaced whole, so a failed call leaves that entry without a code.
  async refreshCodes(): Promise<void> {
    if (this.screen !== 'app') return;
    const ids = new Set<string>();
    if (this.selected?.totp) ids.add(this.selected.id);
    for (const item of this.itemList) if (item.has_totp) ids.add(item.id);

    const codes: Record<string, TotpCode> = {};
    for (const id of ids) {
      try {
        codes[id] = await this.api.totpCode(id);
      } catch {
        // No code for this entry until a later run succeeds.
      }
    }
    this.codes = codes;
  }

  async refreshSyncStatus(): Promise<void> {
    try {
      this.syncState = await this.api.syncStatus();
    } catch {
      this.syncState = null;
    }
  }

  async enterApp(): Promise<void> {
    this.screen = 'app';
    await this.refreshList();
    await this.refreshSyncStatus();
  }

  async selectItem(id: string): Promise<void> {
    this.editing = null;
    this.showPassword = false;
    this.revealed = {};
    try {
      this.selected = await this.api.getItem(id);
    } catch {
      return;
    }
    await this.refreshCodes();
  }

  // Start-up when the page is mounted: choose the first screen, start the code refresh, and
  // look for an update once without waiting for it.
  async start(): Promise<void> {
    document.title = 'Quillhaven';
    const teardowns = this.teardowns;
    try {
      if (await this.api.isUnlocked()) {
        await this.enterApp();
      } else {
        this.screen = (await this.api.vaultExists()) ? 'unlock' : 'create';
      }
    } catch (rejection) {
      this.error = errorText(rejection);
      this.screen = 'create';
    }
    if (teardowns !== this.teardowns) return;
    this.codeTimer = setInterval(() => void this.refreshCodes(), CODE_REFRESH_MS);
    this.api.checkUpdate().then(
      (update) => {
        if (update) this.pendingUpdate = update;
      },
      () => {},
    );
  }

  stop(): void {
    this.teardowns++;
    if (this.codeTimer !== undefined) clearInterval(this.codeTimer);
    this.codeTimer = undefined;
  }
}

export const page = new PageState();
