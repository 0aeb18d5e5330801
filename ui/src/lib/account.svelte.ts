// The optional account: its state in the header, sign-in, sync and sign-out.
import { errorText } from './feedback.svelte';
import type { PageState } from './state.svelte';
import type { SyncStatus } from './types';

export class Account {
  // Null is shown as not signed in.
  syncState = $state.raw<SyncStatus | null>(null);
  // A sign-in (with the sync that follows it) or a sync is running.
  syncing = $state(false);

  constructor(private readonly page: PageState) {}

  async refreshSyncStatus(): Promise<void> {
    try {
      this.syncState = await this.page.api.syncStatus();
    } catch {
      this.syncState = null;
    }
  }

  // Waits for the browser sign-in however long it takes; then shows the account and syncs.
  async onSignIn(): Promise<void> {
    this.syncing = true;
    this.page.feedback.error = '';
    try {
      await this.page.api.syncLogin();
    } catch (rejection) {
      this.page.feedback.error = errorText(rejection);
      this.syncing = false;
      return;
    }
    await this.refreshSyncStatus();
    await this.onSync();
    this.syncing = false;
  }

  async onSync(): Promise<void> {
    const { api, entries, feedback } = this.page;
    this.syncing = true;
    feedback.error = '';
    try {
      const report = await api.syncNow();
      await entries.refreshList();
      // The merge may have changed or removed the entry in the detail pane.
      if (entries.selected) {
        const mark = this.page.openMark();
        try {
          const item = await api.getItem(entries.selected.id);
          if (this.page.stillOpen(mark)) entries.selected = item;
        } catch {
          entries.selected = null;
        }
      }
      feedback.showToast(`Sync ✓ — ${report.item_count} Einträge`);
    } catch (rejection) {
      feedback.error = errorText(rejection);
    } finally {
      this.syncing = false;
    }
  }

  // The vault stays open and unchanged; a failed sign-out shows nothing.
  async onDisconnect(): Promise<void> {
    try {
      await this.page.api.syncLogout();
    } catch {
      return;
    }
    await this.refreshSyncStatus();
    this.page.feedback.showToast('Lumetra getrennt');
  }
}
