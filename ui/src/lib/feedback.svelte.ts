// The last error text and the toast, which every flow of the page may set, and copying to the
// clipboard with its toast.

export const TOAST_MS = 1400;

// The page shows a rejection as its text, unchanged.
export function errorText(rejection: unknown): string {
  return typeof rejection === 'string' ? rejection : String(rejection);
}

export class Feedback {
  error = $state('');
  toastText = $state('');

  // Earlier clearings are not cancelled: a toast set soon after another goes when the first
  // one's time is up.
  showToast(text: string): void {
    this.toastText = text;
    setTimeout(() => {
      this.toastText = '';
    }, TOAST_MS);
  }

  async copyText(text: string): Promise<boolean> {
    try {
      await navigator.clipboard.writeText(text);
      return true;
    } catch {
      return false;
    }
  }

  async copyWithToast(text: string, message = 'Kopiert'): Promise<void> {
    if (!text) return;
    if (await this.copyText(text)) this.showToast(message);
    else this.error = 'Kopieren nicht möglich.';
  }
}
