import { mount } from 'svelte';
import App from './App.svelte';
import './app.css';
import { pageContext } from './lib/page-context';
import { PageState } from './lib/state.svelte';

// Mounts the page into the element that holds the start-up script of index.html.
export function start(target: Element): void {
  mount(App, { target, context: pageContext(new PageState()) });
}

// The development server serves the source index.html, whose module tag is not rewritten into
// the start-up script, so the page starts itself there.
if (import.meta.env.DEV) {
  start(document.querySelector('body > div') ?? document.body);
}
