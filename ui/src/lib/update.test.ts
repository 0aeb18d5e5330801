import { describe, expect, it } from 'vitest';
import { fakeApi, pending } from '../../test-support/fake-api';
import { PageState } from './state.svelte';
import type { DownloadEvent } from './types';

// An install whose progress events the test sends while the download call is still open.
function installing(restart: () => unknown = () => null) {
  const download = pending<null>();
  let emit!: (event: DownloadEvent) => void;
  let rid: number | undefined;
  const api = fakeApi({
    downloadAndInstall: (id: number, onEvent: (event: DownloadEvent) => void) => {
      rid = id;
      emit = onEvent;
      return download.promise;
    },
    restart,
  });
  const page = new PageState(api);
  page.update.pendingUpdate = { rid: 9, version: '0.3.0' };
  const run = page.update.onInstallUpdate();
  return { page, api, run, download, emit: (e: DownloadEvent) => emit(e), rid: () => rid };
}

describe('installing an update', () => {
  it('shows 33, 67 and 100 percent for chunks of 333, 333 and 334 of 1000 bytes, then restarts', async () => {
    const { page, api, run, download, emit, rid } = installing();
    expect(page.update.installing).toBe(true);
    expect(rid()).toBe(9);
    const shown: number[] = [];
    emit({ event: 'Started', data: { contentLength: 1000 } });
    for (const chunkLength of [333, 333, 334]) {
      emit({ event: 'Progress', data: { chunkLength } });
      shown.push(page.update.updateProgress);
    }
    emit({ event: 'Finished' });
    expect(shown).toEqual([33, 67, 100]);
    download.resolve(null);
    await run;
    expect(api.calls).toEqual(['downloadAndInstall', 'restart']);
    expect(page.update.installing).toBe(true);
  });

  it('rounds halves up', () => {
    const { page, emit } = installing();
    emit({ event: 'Started', data: { contentLength: 200 } });
    emit({ event: 'Progress', data: { chunkLength: 1 } });
    expect(page.update.updateProgress).toBe(1);
  });

  it('shows 0 until the end when the size is unknown', () => {
    const { page, emit } = installing();
    emit({ event: 'Started', data: {} });
    emit({ event: 'Progress', data: { chunkLength: 5000 } });
    emit({ event: 'Progress', data: {} });
    expect(page.update.updateProgress).toBe(0);
    emit({ event: 'Finished' });
    expect(page.update.updateProgress).toBe(100);
  });

  it('returns at once while an install runs', async () => {
    const { page, api } = installing();
    await page.update.onInstallUpdate();
    expect(api.calls).toEqual(['downloadAndInstall']);
  });

  it.each([
    ['download', (t: ReturnType<typeof installing>) => t.download.reject('Signatur ungültig')],
    ['restart', (t: ReturnType<typeof installing>) => t.download.resolve(null)],
  ])('offers the update again after a failed %s, with its text', async (_, finish) => {
    const t = installing(() => Promise.reject('Signatur ungültig'));
    t.page.feedback.error = 'alt';
    finish(t);
    await t.run;
    expect(t.page.update.installing).toBe(false);
    expect(t.page.feedback.error).toBe('Update fehlgeschlagen: Signatur ungültig');
  });

  it('does nothing without a pending update', async () => {
    const api = fakeApi({});
    const page = new PageState(api);
    await page.update.onInstallUpdate();
    expect(api.calls).toEqual([]);
    expect(page.update.installing).toBe(false);
  });
});
