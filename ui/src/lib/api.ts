// The command client: one method per application command, each one call whose answer or
// rejection is passed on unchanged; then the updater and process plugin calls the page makes.
import { Channel, invoke as defaultInvoke, type Invoke } from './bridge';
import type {
  AccountInfo,
  DownloadEvent,
  Item,
  ItemSummary,
  SyncReport,
  SyncStatus,
  TotpCode,
  TotpData,
  UpdateRecord,
} from './types';

export function createApi(invoke: Invoke) {
  return {
    vaultExists: () => invoke<boolean>('vault_exists', {}),
    isUnlocked: () => invoke<boolean>('is_unlocked', {}),
    createVault: (pw: string) => invoke<null>('create_vault', { masterPassword: pw }),
    unlockVault: (pw: string) => invoke<null>('unlock_vault', { masterPassword: pw }),
    lockVault: () => invoke<null>('lock_vault', {}),
    changeMasterPassword: (pw: string) =>
      invoke<null>('change_master_password', { newPassword: pw }),
    listItems: () => invoke<ItemSummary[]>('list_items', {}),
    getItem: (id: string) => invoke<Item>('get_item', { id }),
    saveItem: (item: Item) => invoke<string>('save_item', { item }),
    deleteItem: (id: string) => invoke<null>('delete_item', { id }),
    totpCode: (id: string) => invoke<TotpCode>('totp_code', { id }),
    parseOtpauth: (uri: string) => invoke<TotpData>('parse_otpauth', { uri }),
    generatePassword: (length: number, uppercase: boolean, digits: boolean, symbols: boolean) =>
      invoke<string>('generate_password', { length, uppercase, digits, symbols }),
    syncStatus: () => invoke<SyncStatus>('sync_status', {}),
    syncLogin: () => invoke<AccountInfo>('sync_login', {}),
    syncLogout: () => invoke<null>('sync_logout', {}),
    syncNow: () => invoke<SyncReport>('sync_now', {}),

    // Null when there is no update.
    checkUpdate: () => invoke<UpdateRecord | null>('plugin:updater|check', {}),
    // Resolves once the update is installed; progress events arrive on the way, in order.
    downloadAndInstall: async (rid: number, onEvent: (event: DownloadEvent) => void) => {
      const channel = new Channel<DownloadEvent>(onEvent);
      try {
        return await invoke<null>('plugin:updater|download_and_install', { onEvent: channel, rid });
      } finally {
        channel.close();
      }
    },
    restart: () => invoke<null>('plugin:process|restart', {}),
  };
}

export type Api = ReturnType<typeof createApi>;

export const api: Api = createApi(defaultInvoke);
