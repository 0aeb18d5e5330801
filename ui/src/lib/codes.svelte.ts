// The live one-time codes: one native call per code on screen, once a second while the main screen
// shows. The page computes no code itself.
import type { PageState } from './state.svelte';
import type { TotpCode } from './types';

export const CODE_REFRESH_MS = 1000;
// A run starts this long after each whole second of the clock: the native side computes a code
// from the same clock and a period starts at a whole second, so the run right after it shows the
// new period's code at once, not up to a second later.
export const CODE_TICK_AFTER_SECOND_MS = 5;

export function msToNextCodeTick(now: number): number {
  return CODE_REFRESH_MS - (now % CODE_REFRESH_MS) + CODE_TICK_AFTER_SECOND_MS;
}
// How many code requests a run keeps open at a time: a command the user starts meanwhile (saving
// an entry) queues behind at most this many of them, however many cards a large window builds,
// while the cards of a usual screen (a few dozen) are asked for in one go.
export const CODE_REQUESTS_IN_FLIGHT = 64;

export class Codes {
  // Replaced whole by every refresh.
  codes = $state.raw<Record<string, TotpCode>>({});
  private timer: ReturnType<typeof setTimeout> | undefined;
  // A run is waiting for its answers; a refresh asked for meanwhile runs once it has ended.
  private running = false;
  private askedAgain = false;
  // The entries whose cards are built on the "2FA" tab, in their order; empty on the vault tab.
  private cards: string[] = [];

  constructor(private readonly page: PageState) {}

  // One run at a time: a refresh asked for while a run waits for its answers (the timer's next
  // tick, a newly selected entry) starts no second run beside it, which would only slow both, but
  // one more run right after it, so that no code shows later than it must.
  async refreshCodes(): Promise<void> {
    if (this.page.screen !== 'app') return;
    if (this.running) {
      this.askedAgain = true;
      return;
    }
    this.running = true;
    try {
      do {
        this.askedAgain = false;
        await this.runOnce();
      } while (this.askedAgain && this.page.screen === 'app');
    } finally {
      this.running = false;
    }
  }

  // The codes the window shows: the selected entry's and those of the cards built. Asking for
  // every entry with a code would cost a vault of thousands of them a command per entry and second
  // for codes nobody sees; a card that comes into view asks for its code at once.
  showCards(ids: string[]): void {
    this.cards = ids;
    if (ids.some((id) => !(id in this.codes))) void this.refreshCodes();
  }

  // The selected entry comes first, then the cards built, each id once; the map is built in that
  // order once every answer is in. An id whose call fails has no code until a later run succeeds.
  private async runOnce(): Promise<void> {
    const mark = this.page.openMark();
    const { selected } = this.page.entries;
    const ids = new Set<string>();
    if (selected?.totp) ids.add(selected.id);
    for (const id of this.cards) ids.add(id);

    const order = [...ids];
    const answers: (TotpCode | undefined)[] = new Array(order.length);
    let next = 0;
    const ask = async () => {
      while (next < order.length) {
        const i = next++;
        // A failed call is skipped silently.
        answers[i] = await this.page.api.totpCode(order[i]).catch(() => undefined);
      }
    };
    await Promise.all(Array.from({ length: Math.min(CODE_REQUESTS_IN_FLIGHT, order.length) }, ask));
    const codes: Record<string, TotpCode> = {};
    order.forEach((id, i) => {
      const answer = answers[i];
      if (answer) codes[id] = answer;
    });
    if (this.page.stillOpen(mark)) this.codes = codes;
  }

  startTimer(): void {
    this.stopTimer();
    const tick = () => {
      this.timer = setTimeout(() => {
        tick();
        void this.refreshCodes();
      }, msToNextCodeTick(Date.now()));
    };
    tick();
  }

  stopTimer(): void {
    if (this.timer !== undefined) clearTimeout(this.timer);
    this.timer = undefined;
  }
}
