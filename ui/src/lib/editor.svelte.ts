// The entry editor: the working copy, which nothing reaches before a save, the generator
// settings and the otpauth link field, and every flow that changes an entry.
import { errorText } from './feedback.svelte';
import { defaultTotp, newCustomField, newItem, otpauthTitle, plainCopy } from './items';
import type { PageState } from './state.svelte';
import type { Item } from './types';

export class Editor {
  editing = $state<Item | null>(null);
  otpauthInput = $state('');
  generatorLength = $state(20);
  generatorUppercase = $state(true);
  generatorDigits = $state(true);
  generatorSymbols = $state(true);

  constructor(private readonly page: PageState) {}

  // Starting anew replaces any working copy without asking.
  newLogin(): void {
    this.page.entries.selected = null;
    this.page.entries.showPassword = true;
    this.editing = newItem('login');
  }

  newNote(): void {
    this.page.entries.selected = null;
    this.editing = newItem('note');
  }

  newTotp(): void {
    this.page.entries.selected = null;
    this.otpauthInput = '';
    this.editing = { ...newItem('totp'), totp: defaultTotp() };
  }

  startEdit(): void {
    const { entries } = this.page;
    if (!entries.selected) return;
    this.editing = plainCopy(entries.selected);
    entries.showPassword = true;
  }

  // On lock: the working copy goes, and with it the generator's password, and so does a link not
  // yet applied, which holds a code's secret.
  forget(): void {
    this.editing = null;
    this.otpauthInput = '';
  }

  // The password stays as the editor showed it.
  cancelEdit(): void {
    this.editing = null;
    this.page.feedback.error = '';
  }

  addTotp(): void {
    if (this.editing) this.editing.totp = defaultTotp();
  }

  removeTotp(): void {
    if (this.editing) this.editing.totp = null;
  }

  addCustomField(): void {
    const login = this.editing?.login;
    if (login) login.custom_fields = [...login.custom_fields, newCustomField()];
  }

  removeCustomField(position: number): void {
    const login = this.editing?.login;
    if (login) login.custom_fields = login.custom_fields.filter((_, i) => i !== position);
  }

  // No error path: a failed call leaves the password as it was.
  async onGenerate(): Promise<void> {
    let password: string;
    try {
      password = await this.page.api.generatePassword(
        this.generatorLength,
        this.generatorUppercase,
        this.generatorDigits,
        this.generatorSymbols,
      );
    } catch {
      return;
    }
    const login = this.editing?.login;
    if (login) login.password = password;
  }

  async onApplyOtpauth(): Promise<void> {
    const draft = this.editing;
    const uri = this.otpauthInput.trim();
    if (!draft || !uri) return;
    const { feedback } = this.page;
    feedback.error = '';
    try {
      const totp = await this.page.api.parseOtpauth(uri);
      draft.totp = totp;
      draft.title = otpauthTitle(draft.title, totp);
      this.otpauthInput = '';
      feedback.showToast('otpauth übernommen');
    } catch (rejection) {
      feedback.error = errorText(rejection);
    }
  }

  // The checks run in this order and call nothing; an empty secret drops the code data from the
  // working copy for good, even when a later check stops the save.
  async onSave(): Promise<void> {
    const draft = this.editing;
    if (!draft) return;
    const { entries, feedback } = this.page;
    if (draft.title.trim() === '') {
      feedback.error = 'Bitte einen Titel angeben.';
      return;
    }
    if (draft.totp && draft.totp.secret.trim() === '') draft.totp = null;
    if (draft.kind === 'totp' && !draft.totp) {
      feedback.error = 'TOTP-Secret fehlt.';
      return;
    }
    this.page.busy = true;
    feedback.error = '';
    try {
      // Texts go as typed: neither the title nor the secret is trimmed.
      const id = await this.page.api.saveItem(plainCopy(draft));
      this.editing = null;
      await entries.refreshList();
      await entries.selectItem(id);
    } catch (rejection) {
      feedback.error = errorText(rejection);
    } finally {
      this.page.busy = false;
    }
  }
}
