// Entry texts with direction controls and zero-width characters, as a vault received by sync may
// hold them, in Debian's Chromium against devhost: the text read in the order the engine lays it
// out on the screen shows every such character as a mark and nothing reordered, while copying and
// saving through the editor keep every code point.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { DEADLINE, MASTER, entry, launchBrowser, loginData, removeTemporaryFolders, startDevhost } from './devhost.mjs';

let browser;
before(async () => (browser = await launchBrowser()));
after(async () => {
  await browser?.close();
  removeTemporaryFolders();
});

const TITLE = 'Urlaub\u202egpj.exe';
const USERNAME = 'ad\u200bmin';
const URL_TEXT = 'https://bank.example\u202emoc.live';
const FIELD_VALUE = '12\u2066\u202e34';

// The characters of `element` in the order they stand on the screen, left to right; the text
// must stand on one line. A character that takes no room is not seen and not read.
function readOnScreen(element) {
  const seen = [];
  const walker = document.createTreeWalker(element, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    for (let i = 0; i < node.data.length; ++i) {
      const range = document.createRange();
      range.setStart(node, i);
      range.setEnd(node, i + 1);
      const box = range.getBoundingClientRect();
      if (box.width > 0) seen.push({ character: node.data[i], box });
    }
  }
  const line = seen[0].box;
  const apart = seen.find(({ box }) => box.top >= line.bottom || box.bottom <= line.top);
  if (apart) throw new Error(`${element.textContent} stands on more than one line`);
  seen.sort((a, b) => a.box.left - b.box.left);
  return seen.map((s) => s.character).join('');
}

test('hostile texts read as marks on the screen and copy and save back unchanged', async (t) => {
  const host = await startDevhost(t);
  await host.call('create_vault', { masterPassword: MASTER });
  const custom_fields = [{ name: 'PIN', value: FIELD_VALUE, hidden: false }];
  const login = loginData({ username: USERNAME, password: 'pw', url: URL_TEXT, custom_fields });
  const id = await host.call('save_item', { item: entry('login', TITLE, { login }) });
  const stored = await host.call('get_item', { id });

  await browser.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: host.origin });
  const page = await browser.newPage();
  t.after(() => page.close());
  await page.goto(host.url);
  const row = page.locator('.list .row').first();
  await row.waitFor({ timeout: DEADLINE });
  const onScreen = (locator) => locator.evaluate(readOnScreen);
  assert.equal(await onScreen(row.locator('.row-title')), 'Urlaub<U+202E>gpj.exe');
  assert.equal(await onScreen(row.locator('.row-sub')), 'ad<U+200B>min');

  await row.click();
  const field = (label) => page.locator('.detail .field').filter({ has: page.getByText(label, { exact: true }) });
  await field('URL').waitFor({ timeout: DEADLINE });
  const url = await onScreen(field('URL').locator('.val > span'));
  assert.doesNotMatch(url, /evil\.com/);
  assert.equal(url, 'https://bank.example<U+202E>moc.live');
  assert.equal(await onScreen(page.locator('.detail h2')), '🔑 Urlaub<U+202E>gpj.exe');
  assert.equal(await onScreen(field('Benutzername').locator('.val > span')), 'ad<U+200B>min');
  assert.equal(await onScreen(field('PIN').locator('.val > span')), '12<U+2066><U+202E>34');

  const copied = async (label) => {
    await page.evaluate(() => navigator.clipboard.writeText(''));
    await field(label).getByRole('button', { name: 'Kopieren' }).click();
    await page.locator('.toast').waitFor({ timeout: DEADLINE });
    return page.evaluate(() => navigator.clipboard.readText());
  };
  assert.equal(await copied('Benutzername'), USERNAME);
  assert.equal(await copied('PIN'), FIELD_VALUE);

  await page.getByRole('button', { name: 'Bearbeiten', exact: true }).click();
  assert.equal(await page.getByLabel('Titel').inputValue(), TITLE);
  assert.equal(await page.getByLabel('URL').inputValue(), URL_TEXT);
  await page.getByRole('button', { name: 'Speichern', exact: true }).click();
  await page.getByRole('button', { name: 'Bearbeiten', exact: true }).waitFor({ timeout: DEADLINE });
  const saved = await host.call('get_item', { id });
  assert.deepEqual({ ...saved, updated_at: 0 }, { ...stored, updated_at: 0 });
});
