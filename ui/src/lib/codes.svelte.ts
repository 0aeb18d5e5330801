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
  // first, then every listed entry with a code (search or not), each id once. The requests go
  // out together, in that order, and the map is built in that order once every answer is in: a
  // round trip costs milliseconds, so asking for two hundred codes one after another would take
  // longer than the second between two runs. An id whose call fails has no code until a later
  // run succeeds.
  async refreshCodes(): Promise<void> {
    if (this.page.screen !== 'app') return;
    const { selected, itemList } = this.page.entries;
    const ids = new Set<string>();
    if (selected?.totp) ids.add(selected.id);
    for (const item of itemList) if (item.has_totp) ids.add(item.id);

    const order = [...ids];
    const answers = await Promise.allSettled(order.map((id) => this.page.api.totpCode(id)));
    const codes: Record<string, TotpCode> = {};
    answers.forEach((answer, i) => {
      // A failed call is skipped silently.
      if (answer.status === 'fulfilled') codes[order[i]] = answer.value;
    });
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
