// The page's state, split by concern, and what ties the parts together: the current screen,
// the busy flag of create, unlock and save, entering the main screen, locking, start-up and
// tear-down.
import { Account } from './account.svelte';
import { api as defaultApi, type Api } from './api';
import { lockHandOver as defaultHandOver, type LockHandOver } from './bridge';
import { Codes } from './codes.svelte';
import { Editor } from './editor.svelte';
import { Entries } from './entries.svelte';
import { Feedback, errorText } from './feedback.svelte';
import { Gate } from './gate.svelte';
import { keptState, parseKept, restoreKept } from './kept-through-lock';
import { Update } from './update.svelte';

export type Screen = 'loading' | 'create' | 'unlock' | 'app';

export class PageState {
  screen = $state<Screen>('loading');
  busy = $state(false);

  readonly feedback = new Feedback();
  readonly entries: Entries;
  readonly editor: Editor;
  readonly gate: Gate;
  readonly codes: Codes;
  readonly account: Account;
  readonly update: Update;

  // Counts tear-downs: a start-up still waiting for its first answers when the page is torn down
  // must not start a timer that nothing would stop.
  private teardowns = 0;
  // Counts locks: an answer about the vault asked for before a lock and arriving after it belongs
  // to a vault that is closed, and is dropped (see `stillOpen`).
  private locks = 0;

  constructor(
    readonly api: Api = defaultApi,
    private readonly handOver: LockHandOver = defaultHandOver,
  ) {
    this.entries = new Entries(this);
    this.editor = new Editor(this);
    this.gate = new Gate(this);
    this.codes = new Codes(this);
    this.account = new Account(this);
    this.update = new Update(this);
  }

  // The gate screen goes at once; the list and the account state follow.
  async enterApp(): Promise<void> {
    this.screen = 'app';
    await this.entries.refreshList();
    await this.account.refreshSyncStatus();
  }

  // What is read before asking the native side for the vault's content; the answer may be kept
  // only while `stillOpen` says so for it.
  openMark(): number {
    return this.locks;
  }

  stillOpen(mark: number): boolean {
    return mark === this.locks;
  }

  // The page keeps nothing of the vault through a lock: every reference to its content is let go,
  // so that the engine can collect it, and answers still on their way are dropped when they come.
  // Tab, search, error, the generator, the account and the update state stay. In the desktop
  // window the page itself does not stay: once the vault is locked its web process ends and a
  // new page, with what this one kept, shows the unlock screen. Until then this one shows what it
  // showed, so that no unlock field appears here that the new page would take away.
  async onLock(): Promise<void> {
    const renewed = this.handOver.leave(JSON.stringify(keptState(this)));
    try {
      await this.api.lockVault();
    } catch {
      return;
    }
    this.locks++;
    if (renewed) return;
    this.entries.forget();
    this.editor.forget();
    this.codes.codes = {};
    this.screen = 'unlock';
  }

  // Start-up when the page is mounted: take over what a page before it kept through a lock,
  // choose the first screen, start the code refresh, and look for an update once without
  // waiting for it.
  async start(): Promise<void> {
    document.title = 'Quillhaven';
    const teardowns = this.teardowns;
    const kept = this.handOver.take();
    const restored = kept === null ? null : parseKept(kept);
    if (restored) restoreKept(this, restored);
    try {
      if (await this.api.isUnlocked()) {
        await this.enterApp();
      } else {
        this.screen = (await this.api.vaultExists()) ? 'unlock' : 'create';
      }
    } catch (rejection) {
      this.feedback.error = errorText(rejection);
      this.screen = 'create';
    }
    if (teardowns !== this.teardowns) return;
    this.codes.startTimer();
    // A page that takes over from a locked one has the update its first page found.
    if (!restored) this.update.checkForUpdate();
  }

  stop(): void {
    this.teardowns++;
    this.codes.stopTimer();
  }
}
