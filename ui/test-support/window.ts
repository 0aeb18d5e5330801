// What a view needs of the window that the test's DOM lacks.
import { vi } from 'vitest';

// jsdom lays nothing out; the views' size bindings only need the observer to exist.
export function stubResizeObserver(): void {
  vi.stubGlobal(
    'ResizeObserver',
    class {
      observe() {}
      unobserve() {}
      disconnect() {}
    },
  );
}
