// Record factories and the pure helpers the views share.
import type { CustomField, Item, ItemKind, ItemSummary, LoginData, TotpData } from './types';

export function emptyLogin(): LoginData {
  return { username: '', email: '', password: '', url: '', notes: '', custom_fields: [] };
}

export function defaultTotp(): TotpData {
  return { secret: '', issuer: '', account: '', algorithm: 'Sha1', digits: 6, period: 30 };
}

// An empty id asks save_item to create the entry; the native side fills in the times.
export function newItem(kind: ItemKind): Item {
  return {
    id: '',
    kind,
    title: '',
    favorite: false,
    folder: null,
    login: kind === 'login' ? emptyLogin() : null,
    totp: null,
    note: kind === 'note' ? '' : null,
    created_at: 0,
    updated_at: 0,
  };
}

export function newCustomField(): CustomField {
  return { name: '', value: '', hidden: true };
}

// 123456 -> "123 456", 12345678 -> "1234 5678"; other lengths stay as they are.
export function formatCode(code: string): string {
  if (code.length === 6) return code.slice(0, 3) + ' ' + code.slice(3);
  if (code.length === 8) return code.slice(0, 4) + ' ' + code.slice(4);
  return code;
}

export function kindIcon(kind: string): string {
  switch (kind) {
    case 'totp':
      return '🔢';
    case 'note':
      return '📝';
    case 'card':
      return '💳';
    default:
      return '🔑';
  }
}

// Entries whose title or subtitle contains the trimmed, lower-cased search text, in list order.
export function filterItems(items: ItemSummary[], search: string): ItemSummary[] {
  const q = search.trim().toLowerCase();
  if (!q) return items;
  return items.filter(
    (item) => item.title.toLowerCase().includes(q) || item.subtitle.toLowerCase().includes(q),
  );
}
