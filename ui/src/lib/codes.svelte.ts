// The live one-time codes: one native call per entry with a code, once a second while the main
// screen shows. The page computes no code itself.
import type { PageState } from './state.svelte';
import type { TotpCode } from './types';

export const CODE_REFRESH_MS = 1000;

export class Codes {
  // Replaced whole by every refresh.
  codes = $state.raw<Record<string, TotpCode>>({});
  private timer: ReturnType<typeof setInterval> | undefined;

  constructor(private readonly page: PageState) {}

  // Runs overlap freely; the run that finishes last sets the map. The selected entry comes
  // first, then every listed entry with a code (search or not), each id once, one call after
  // another; an id whose call fails has no code until a later run succeeds.
  async refreshCodes(): Promise<void> {
    if (this.page.screen !== 'app') return;
    const { selected, itemList } = this.page.entries;
    const ids = new Set<string>();
    if (selected?.totp) ids.add(selected.id);
    for (const item of itemList) if (item.has_totp) ids.add(item.id);

    const codes: Record<string, TotpCode> = {};
    for (const id of ids) {
      try {
        codes[id] = await this.page.api.totpCode(id);
      } catch {
        // Skipped silently.
      }
    }
    this.codes = codes;
  }

  startTimer(): void {
    this.stopTimer();
    this.timer = setInterval(() => void this.refreshCodes(), CODE_REFRESH_MS);
  }

  stopTimer(): void {
    if (this.timer !== undefined) clearInterval(this.timer);
    this.timer = undefined;
  }
}
