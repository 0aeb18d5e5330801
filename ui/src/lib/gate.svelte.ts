// The set-up and unlock screens: the master-password fields and the two actions that open the
// main screen.
import { errorText } from './feedback.svelte';
import type { PageState } from './state.svelte';

export const MIN_PASSWORD_LENGTH = 8;

export class Gate {
  createPassword = $state('');
  createRepeat = $state('');
  unlockPassword = $state('');

  constructor(private readonly page: PageState) {}

  // The page checks length (in UTF-16 code units, as the field counts) before equality; the
  // native side checks again in its own way and its text is shown as it comes.
  async onCreate(): Promise<void> {
    const { feedback } = this.page;
    feedback.error = '';
    if (this.createPassword.length < MIN_PASSWORD_LENGTH) {
      feedback.error = `Master-Passwort: mindestens ${MIN_PASSWORD_LENGTH} Zeichen.`;
      return;
    }
    if (this.createPassword !== this.createRepeat) {
      feedback.error = 'Die Passwörter stimmen nicht überein.';
      return;
    }
    this.page.busy = true;
    try {
      await this.page.api.createVault(this.createPassword);
      this.createPassword = '';
      this.createRepeat = '';
      await this.page.enterApp();
    } catch (rejection) {
      feedback.error = errorText(rejection);
    } finally {
      this.page.busy = false;
    }
  }

  // No check of its own: an empty field is sent too.
  async onUnlock(): Promise<void> {
    const { feedback } = this.page;
    feedback.error = '';
    this.page.busy = true;
    try {
      await this.page.api.unlockVault(this.unlockPassword);
      this.unlockPassword = '';
      await this.page.enterApp();
    } catch (rejection) {
      feedback.error = errorText(rejection);
    } finally {
      this.page.busy = false;
    }
  }
}
