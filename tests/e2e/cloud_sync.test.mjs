// Sign-in from the page through the stand-in browser, then two devhosts with two data folders
// sync through one fake cloud vault service, and each lists the other's entries.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { DEADLINE, MASTER, entry, launchBrowser, removeTemporaryFolders, startDevhost } from './devhost.mjs';
import { startFakeServices } from '../fakes/services.mjs';

const standInBrowser = join(dirname(fileURLToPath(import.meta.url)), '..', 'fakes', 'browser.mjs');

let browser;
let services;
before(async () => {
  browser = await launchBrowser();
  services = await startFakeServices();
});
after(async () => {
  await browser?.close();
  await services?.close();
  removeTemporaryFolders();
});

test('sign in from the page, then two machines sync through one account', async (t) => {
  const flags = [
    '--account-base-url', services.urls.account,
    '--vault-base-url', services.urls.vault,
    '--opener', standInBrowser,
    '--sign-in-wait', '30',
  ];
  const first = await startDevhost(t, flags);
  const second = await startDevhost(t, flags);
  const titles = async (host) => (await host.call('list_items')).map((row) => row.title).sort();

  await first.call('create_vault', { masterPassword: MASTER });
  await first.call('save_item', { item: entry('note', 'Vom ersten Rechner') });
  const page = await browser.newPage();
  t.after(() => page.close());
  await page.goto(first.url);
  await page.getByText('Vom ersten Rechner').first().waitFor({ timeout: DEADLINE });
  // A sign-in from the page is followed by a sync: the first upload.
  await page.getByRole('button', { name: '☁ Mit Lumetra anmelden', exact: true }).click();
  await page.getByRole('button', { name: '⟳ Sync', exact: true }).waitFor({ timeout: 30_000 });
  const status = await first.call('sync_status');
  assert.equal(status.connected, true);
  assert.equal(status.name, 'Testnutzerin');

  await second.call('create_vault', { masterPassword: MASTER });
  await second.call('save_item', { item: entry('note', 'Vom zweiten Rechner') });
  assert.deepEqual(await second.call('sync_login'), { sub: 'lumetra-user-1', name: 'Testnutzerin' });
  const merged = await second.call('sync_now');
  assert.equal(merged.item_count, 2);
  assert.deepEqual(await titles(second), ['Vom ersten Rechner', 'Vom zweiten Rechner']);

  await first.call('sync_now');
  assert.deepEqual(await titles(first), ['Vom ersten Rechner', 'Vom zweiten Rechner']);
});
