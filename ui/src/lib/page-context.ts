// The page state reaches the views through the component tree: whoever mounts the root view
// hands it one, so that every mount, a test's among them, has a state of its own.
import { getContext } from 'svelte';
import type { PageState } from './state.svelte';

const key = Symbol('page state');

// The context to mount the root view with.
export function pageContext(page: PageState): Map<symbol, PageState> {
  return new Map([[key, page]]);
}

export function usePage(): PageState {
  return getContext<PageState>(key);
}
