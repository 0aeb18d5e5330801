// The main screen's two tabs as a tab list: each tab names the panel it controls, and the panel
// is labelled by its tab.
import type { Tab } from './entries.svelte';

export const TABS: readonly { tab: Tab; label: string }[] = [
  { tab: 'vault', label: 'Tresor' },
  { tab: 'auth', label: '2FA' },
];

export const tabId = (tab: Tab) => `tab-${tab}`;
export const panelId = (tab: Tab) => `panel-${tab}`;

// The attributes of the panel of `tab`.
export function tabPanel(tab: Tab) {
  return { id: panelId(tab), role: 'tabpanel', 'aria-labelledby': tabId(tab) } as const;
}
