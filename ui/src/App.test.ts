import { afterEach, describe, expect, it, vi } from 'vitest';

// The view over the real bridge, client and state, with a fake WebKit message handler that
// answers like the native side.
async function renderWith(answers: Record<string, () => Promise<string>>) {
  const posted: string[] = [];
  vi.stubGlobal('webkit', {
    messageHandlers: {
      ipc: {
        postMessage: (text: string) => {
          const { cmd } = JSON.parse(text);
          posted.push(cmd);
          const answer = answers[cmd];
          return answer ? answer() : Promise.reject(new Error(JSON.stringify(`Command ${cmd} not found`)));
        },
      },
    },
  });
  // A fresh page state per test; the component framework must come from the same fresh set.
  vi.resetModules();
  const { mount, tick, unmount } = await import('svelte');
  const { default: App } = await import('./App.svelte');
  const target = document.createElement('div');
  document.body.append(target);
  const app = mount(App, { target });
  await vi.waitFor(() => {
    expect(target.querySelector('.startup-status')?.getAttribute('data-screen')).not.toBe('loading');
  });
  await tick();
  return { target, posted, destroy: () => unmount(app) };
}

afterEach(() => {
  vi.unstubAllGlobals();
  document.body.innerHTML = '';
});

describe('start-up status', () => {
  it('shows a locked vault after is_unlocked and vault_exists', async () => {
    const view = await renderWith({
      is_unlocked: async () => 'false',
      vault_exists: async () => 'true',
    });
    const status = view.target.querySelector('.startup-status')!;
    expect(status.getAttribute('data-screen')).toBe('unlock');
    expect(status.textContent!.trim()).toBe('Vault gesperrt');
    expect(view.target.querySelector('.brand')!.textContent).toBe('Quillhaven');
    expect(view.target.querySelector('.err')).toBeNull();
    expect(view.posted.slice(0, 2)).toEqual(['is_unlocked', 'vault_exists']);
    expect(document.title).toBe('Quillhaven');
    view.destroy();
  });

  it('shows the failure of a start-up call as its text', async () => {
    const view = await renderWith({
      is_unlocked: () => Promise.reject(new Error('"Zugriff verweigert"')),
    });
    const status = view.target.querySelector('.startup-status')!;
    expect(status.getAttribute('data-screen')).toBe('create');
    expect(status.getAttribute('data-failed')).toBe('true');
    expect(view.target.querySelector('.err')!.textContent).toBe('Zugriff verweigert');
    view.destroy();
  });
});
