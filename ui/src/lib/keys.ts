// Keys that the page's own widgets answer as the platform's do.

// Enter and Space press an element that is announced as a button.
export function isActivationKey(event: KeyboardEvent): boolean {
  return event.key === 'Enter' || event.key === ' ';
}

// A tab list moves its selection with the arrow keys, round from the last to the first, and to
// either end with Home and End; any other key leaves it where it is (null).
export function tabIndexAfterKey(key: string, index: number, count: number): number | null {
  if (count === 0) return null;
  switch (key) {
    case 'ArrowRight':
      return (index + 1) % count;
    case 'ArrowLeft':
      return (index - 1 + count) % count;
    case 'Home':
      return 0;
    case 'End':
      return count - 1;
    default:
      return null;
  }
}
