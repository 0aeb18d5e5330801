// Where the keyboard focus goes after an action. An action that removes or replaces the control
// it was started from would leave the focus on the page's body, and the next Tab would start
// from wherever that control stood; the helpers here put it where the user goes on instead.
import { tick } from 'svelte';

// Gives the element the keyboard focus as soon as it is shown, so that the user can type at once.
export function focusOnShow(element: HTMLElement): void {
  element.focus();
}

// A control that an action shows anew is found by a name of its own, `data-focus`: the element
// the user pressed may no longer be in the page.
export function focusTarget(name: string): HTMLElement | null {
  return document.querySelector<HTMLElement>(`[data-focus="${name}"]`);
}

// The first of the named controls whose `data-key` is `key`.
export function keyedTarget(name: string, key: string): HTMLElement | null {
  const all = document.querySelectorAll<HTMLElement>(`[data-focus="${name}"]`);
  return [...all].find((element) => element.dataset.key === key) ?? null;
}

// Once the page shows what the action changed, moves the focus to the first control that `find`
// offers, but only while the focus is still where the action left it: on the control it started
// from, or lost with a control that went. A user who has gone on elsewhere keeps the focus there.
export async function moveFocus(
  from: EventTarget | null,
  ...find: (() => HTMLElement | null | undefined)[]
): Promise<void> {
  await tick();
  const now = document.activeElement;
  const lost = now === null || now === document.body || !now.isConnected;
  if (!lost && now !== from) return;
  for (const candidate of find) {
    const element = candidate();
    if (element) {
      element.focus();
      return;
    }
  }
}

// The name of the control that opened the editor, so that closing it without a save returns
// there. Only its name is kept: the control itself, once gone, would keep the view that held it,
// with the entry it showed, alive through a lock.
let opener: string | undefined;

export function rememberOpener(control: EventTarget | null): void {
  opener = control instanceof HTMLElement ? control.dataset.focus : undefined;
}

// Back to the control that opened the editor, or to the one that took its place (the detail pane
// is built anew when the editor closes), or else to the selected tab.
export async function returnToOpener(): Promise<void> {
  const name = opener;
  opener = undefined;
  await moveFocus(
    null,
    () => (name ? focusTarget(name) : null),
    () => focusTarget('tab'),
  );
}

// Calls `handler` for an Escape pressed anywhere inside the element's parent: the box that holds
// a view made of several top-level elements.
export function escapeWithinParent(handler: () => void) {
  return (element: HTMLElement) => {
    const box = element.parentElement;
    if (!box) return;
    const listener = (event: KeyboardEvent) => {
      if (event.key !== 'Escape' || event.defaultPrevented) return;
      event.preventDefault();
      handler();
    };
    box.addEventListener('keydown', listener);
    return () => box.removeEventListener('keydown', listener);
  };
}

// Opens the editor from the pressed control: the user goes on in its title field, and closing
// the editor without a save brings the focus back to the control.
export function openEditor(event: Event, start: () => void): void {
  rememberOpener(event.currentTarget);
  start();
  void moveFocus(event.currentTarget, () => focusTarget('editor-title'));
}
