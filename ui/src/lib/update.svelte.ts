// The update found at start-up and its download, install and restart.
import { errorText } from './feedback.svelte';
import type { PageState } from './state.svelte';
import type { DownloadEvent, UpdateRecord } from './types';

// Whole percent of a download from its events; without a total it stays 0 until the end.
export class DownloadProgress {
  private total = 0;
  private done = 0;

  // The percent to show after the event.
  next(event: DownloadEvent, current: number): number {
    switch (event.event) {
      case 'Started':
        this.total = event.data?.contentLength ?? 0;
        return current;
      case 'Progress':
        this.done += event.data?.chunkLength ?? 0;
        return this.total ? Math.round((this.done / this.total) * 100) : 0;
      case 'Finished':
        return 100;
      default:
        return current;
    }
  }
}

export class Update {
  pendingUpdate = $state.raw<UpdateRecord | null>(null);
  installing = $state(false);
  updateProgress = $state(0);

  constructor(private readonly page: PageState) {}

  // Once at start-up; no update and a failed check look the same: no button.
  checkForUpdate(): void {
    this.page.api.checkUpdate().then(
      (update) => {
        if (update) this.pendingUpdate = update;
      },
      () => {},
    );
  }

  async onInstallUpdate(): Promise<void> {
    const update = this.pendingUpdate;
    if (!update || this.installing) return;
    this.installing = true;
    this.updateProgress = 0;
    const progress = new DownloadProgress();
    try {
      await this.page.api.downloadAndInstall(update.rid, (event) => {
        this.updateProgress = progress.next(event, this.updateProgress);
      });
      // Stays installing until the program is gone.
      await this.page.api.restart();
    } catch (rejection) {
      this.page.feedback.error = 'Update fehlgeschlagen: ' + errorText(rejection);
      this.installing = false;
    }
  }
}
