// The vault's entries as the page shows them: the listing, the search over it, the open tab,
// the entry in the detail pane and what of its secrets is shown in clear.
import { filterItems } from './items';
import type { PageState } from './state.svelte';
import type { Item, ItemSummary } from './types';

export type Tab = 'vault' | 'auth';

export class Entries {
  // Replaced whole on every load, never changed in place.
  itemList = $state.raw<ItemSummary[]>([]);
  search = $state('');
  tab = $state<Tab>('vault');
  selected = $state.raw<Item | null>(null);
  // One flag for the detail pane and the editor.
  showPassword = $state(false);
  // Hidden custom fields the user revealed in the detail pane, by position.
  revealed = $state.raw<Record<number, boolean>>({});

  filteredItems = $derived(filterItems(this.itemList, this.search));
  totpItems = $derived(this.filteredItems.filter((item) => item.has_totp));

  constructor(private readonly page: PageState) {}

  async refreshList(): Promise<void> {
    const mark = this.page.openMark();
    const items = await this.page.api.listItems();
    if (!this.page.stillOpen(mark)) return;
    this.itemList = items;
    await this.page.codes.refreshCodes();
  }

  // A row whose entry cannot be read leaves the pane as it was.
  async selectItem(id: string): Promise<void> {
    this.page.editor.editing = null;
    this.showPassword = false;
    this.revealed = {};
    const mark = this.page.openMark();
    let item: Item;
    try {
      item = await this.page.api.getItem(id);
    } catch {
      return;
    }
    if (!this.page.stillOpen(mark)) return;
    this.selected = item;
    await this.page.codes.refreshCodes();
  }

  // On lock: the listing and the entry shown go. A derived value that no view reads any more
  // keeps its last result, the old listing; read once here, both are made anew from the empty one.
  forget(): void {
    this.selected = null;
    this.itemList = [];
    void this.filteredItems;
    void this.totpItems;
  }

  toggleRevealed(position: number): void {
    this.revealed = { ...this.revealed, [position]: !this.revealed[position] };
  }

  // Runs once the user has agreed. Nothing is shown when the delete fails; the list stays as it was.
  async onDelete(id: string): Promise<void> {
    try {
      await this.page.api.deleteItem(id);
    } catch {
      return;
    }
    if (this.selected?.id === id) this.selected = null;
    try {
      await this.refreshList();
    } catch {
      // The entry is gone; the next load shows the list again.
    }
  }
}
