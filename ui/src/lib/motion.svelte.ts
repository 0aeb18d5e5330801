import { MediaQuery } from 'svelte/reactivity';

// Whether the page is asked to show changes without motion: by the desktop's setting, or by the
// window itself where each painted frame is a copy of the whole window, so that every frame of a
// motion costs the CPU a share of a core. Follows the setting while the page runs. A document
// without media queries (a test's) is taken to allow motion.
const reducedMotion =
  typeof matchMedia === 'function' ? new MediaQuery('(prefers-reduced-motion: reduce)') : undefined;

export function motionReduced(): boolean {
  return reducedMotion?.current ?? false;
}
