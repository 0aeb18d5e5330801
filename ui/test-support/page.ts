// The whole page mounted over the real bridge, client and state, with a fake WebKit message
// handler that answers each command as `answers` says and notes its name in `posted`; a command
// without an answer is rejected as unknown.
import { mount, unmount } from 'svelte';
import { vi } from 'vitest';
import App from '../src/App.svelte';
import { pageContext } from '../src/lib/page-context';
import { PageState } from '../src/lib/state.svelte';
import { stubResizeObserver } from './window';

export type Answer = (args: Record<string, unknown>) => unknown;

export function mountPage(answers: Record<string, Answer>, state = new PageState()) {
  const posted: string[] = [];
  stubResizeObserver();
  vi.stubGlobal('webkit', {
    messageHandlers: {
      ipc: {
        postMessage: async (text: string) => {
          const { cmd, payload } = JSON.parse(text);
          posted.push(cmd);
          if (!answers[cmd]) throw new Error(JSON.stringify(`Command ${cmd} not found`));
          return JSON.stringify(await answers[cmd](payload));
        },
      },
    },
  });
  const target = document.createElement('div');
  document.body.append(target);
  const app = mount(App, { target, context: pageContext(state) });
  return { target, posted, destroy: () => unmount(app) };
}
