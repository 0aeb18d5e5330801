import { describe, expect, it, vi } from 'vitest';
import { createApi, type Api } from './api';
import { deliverChannelMessage } from './bridge';
import { newItem } from './items';

function recordingApi(answer: unknown = 'answer') {
  const invoke = vi.fn(async (..._args: [string, object?]) => answer);
  return { api: createApi(invoke as never), invoke };
}

const item = newItem('login');

// Every method, the command it must call and the exact arguments object.
const table: [string, (api: Api) => Promise<unknown>, string, object][] = [
  ['vaultExists', (a) => a.vaultExists(), 'vault_exists', {}],
  ['isUnlocked', (a) => a.isUnlocked(), 'is_unlocked', {}],
  ['createVault', (a) => a.createVault('pw1'), 'create_vault', { masterPassword: 'pw1' }],
  ['unlockVault', (a) => a.unlockVault(''), 'unlock_vault', { masterPassword: '' }],
  ['lockVault', (a) => a.lockVault(), 'lock_vault', {}],
  [
    'changeMasterPassword',
    (a) => a.changeMasterPassword('neu'),
    'change_master_password',
    { newPassword: 'neu' },
  ],
  ['listItems', (a) => a.listItems(), 'list_items', {}],
  ['getItem', (a) => a.getItem('id-1'), 'get_item', { id: 'id-1' }],
  ['saveItem', (a) => a.saveItem(item), 'save_item', { item }],
  ['deleteItem', (a) => a.deleteItem('id-2'), 'delete_item', { id: 'id-2' }],
  ['totpCode', (a) => a.totpCode('id-3'), 'totp_code', { id: 'id-3' }],
  ['parseOtpauth', (a) => a.parseOtpauth('otpauth://totp/x'), 'parse_otpauth', {
    uri: 'otpauth://totp/x',
  }],
  [
    'generatePassword',
    (a) => a.generatePassword(24, true, false, true),
    'generate_password',
    { length: 24, uppercase: true, digits: false, symbols: true },
  ],
  ['syncStatus', (a) => a.syncStatus(), 'sync_status', {}],
  ['syncLogin', (a) => a.syncLogin(), 'sync_login', {}],
  ['syncLogout', (a) => a.syncLogout(), 'sync_logout', {}],
  ['syncNow', (a) => a.syncNow(), 'sync_now', {}],
  ['checkUpdate', (a) => a.checkUpdate(), 'plugin:updater|check', {}],
  ['restart', (a) => a.restart(), 'plugin:process|restart', {}],
];

describe('command client', () => {
  it.each(table)('%s makes exactly one call of its command', async (_, call, command, args) => {
    const { api, invoke } = recordingApi({ some: 'answer' });
    await expect(call(api)).resolves.toEqual({ some: 'answer' });
    expect(invoke).toHaveBeenCalledTimes(1);
    expect(invoke.mock.calls[0][0]).toBe(command);
    expect(invoke.mock.calls[0][1]).toStrictEqual(args);
  });

  it.each(table)('%s passes a rejection on unchanged', async (_, call) => {
    const rejection = 'invalid args `id` for command `get_item`: command get_item missing required key id';
    const invoke = vi.fn(() => Promise.reject(rejection));
    await expect(call(createApi(invoke as never))).rejects.toBe(rejection);
  });

  it('hands download progress to the caller in order and closes the channel after', async () => {
    const events: unknown[] = [];
    let channelRef = '';
    const invoke = vi.fn(async (_cmd: string, args?: { onEvent: object; rid: number }) => {
      channelRef = JSON.parse(JSON.stringify(args!.onEvent));
      const id = Number(channelRef.split(':')[1]);
      deliverChannelMessage(id, { event: 'Started', data: { contentLength: 1000 } });
      deliverChannelMessage(id, { event: 'Progress', data: { chunkLength: 333 } });
      deliverChannelMessage(id, { event: 'Finished' });
      return null;
    });
    const api = createApi(invoke as never);

    await expect(api.downloadAndInstall(42, (e) => events.push(e))).resolves.toBeNull();
    expect(invoke.mock.calls[0][0]).toBe('plugin:updater|download_and_install');
    expect(invoke.mock.calls[0][1]!.rid).toBe(42);
    expect(channelRef).toMatch(/^__CHANNEL__:\d+$/);
    expect(events.map((e) => (e as { event: string }).event)).toEqual([
      'Started',
      'Progress',
      'Finished',
    ]);

    deliverChannelMessage(Number(channelRef.split(':')[1]), { event: 'Progress' });
    expect(events).toHaveLength(3);
  });
});
