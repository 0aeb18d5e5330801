// The page's state, split by concern, and what ties the parts together: the current screen,
// the busy flag of create, unlock and save, entering the main screen, locking, start-up and
// tear-down.
import { Account } from './account.svelte';
import { api as defaultApi, type Api } from './api';
import { Codes } from './codes.svelte';
import { Editor } from './editor.svelte';
import { Entries } from './entries.svelte';
import { Feedback, errorText } from './feedback.svelte';
import { Gate } from './gate.svelte';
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

  constructor(readonly api: Api = defaultApi) {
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
  // Tab, search, error, the generator, the account and the update state stay.
  async onLock(): Promise<void> {
    try {
      await this.api.lockVault();
    } catch {
      return;
    }
    this.locks++;
    this.entries.forget();
    this.editor.forget();
    this.codes.codes = {};
    this.screen = 'unlock';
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
      this.feedback.error = errorText(rejection);
      this.screen = 'create';
    }
    if (teardowns !== this.teardowns) return;
    this.codes.startTimer();
    this.update.checkForUpdate();
  }

  stop(): void {
    this.teardowns++;
    this.codes.stopTimer();
  }
}
