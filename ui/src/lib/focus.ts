// Gives the element the keyboard focus as soon as it is shown, so that the user can type at once.
export function focusOnShow(element: HTMLElement): void {
  element.focus();
}
