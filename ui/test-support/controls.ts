// The controls of a mounted view, found as a user finds them: buttons by their text, fields by
// their label; typing sets a field's value and lets the view take it in.
import { flushSync } from 'svelte';

export function controlsOf(target: Element) {
  const button = (text: string): HTMLButtonElement => {
    const found = [...target.querySelectorAll('button')].find((b) => b.textContent!.trim() === text);
    if (!found) throw new Error(`no button ${text}`);
    return found;
  };
  const labelled = (text: string): HTMLInputElement => {
    const label = [...target.querySelectorAll('label')].find((l) => l.textContent!.trim() === text);
    if (!label) throw new Error(`no field ${text}`);
    return document.getElementById(label.htmlFor) as HTMLInputElement;
  };
  const type = (field: HTMLInputElement | HTMLTextAreaElement, value: string): void => {
    field.value = value;
    field.dispatchEvent(new Event('input', { bubbles: true }));
    flushSync();
  };
  return { button, labelled, type };
}
