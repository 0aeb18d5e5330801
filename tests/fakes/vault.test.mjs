// The fake cloud vault service: meta, download and upload with revisions and conflicts, and the
// bearer check against the account service's tokens.
import { after, before, beforeEach, test } from 'node:test';
import assert from 'node:assert/strict';
import { send, sendJson } from './raw_http.mjs';
import { startFakeServices } from './services.mjs';

const TOKEN = 'test-token-1';
const BEARER = { Authorization: `Bearer ${TOKEN}` };

let running;
let vault;
before(async () => {
  running = await startFakeServices();
  vault = running.urls.vault;
});
after(() => running.close());
beforeEach(async () => {
  running.fakes.reset();
  const added = await sendJson(`${running.urls.control}/tokens`, 'POST', { token: TOKEN });
  assert.equal(added.status, 204);
});

const meta = async () => JSON.parse((await send(`${vault}/v1/meta`, { headers: BEARER })).body);
const upload = (body, headers = BEARER) => sendJson(`${vault}/v1/blob`, 'PUT', body, headers);

test('the first upload is based on revision 0, and each stored upload raises the revision by one', async () => {
  assert.deepEqual(await meta(), { exists: false, revision: 0 });
  const missing = await send(`${vault}/v1/blob`, { headers: BEARER });
  assert.equal(missing.status, 404);

  const first = await upload({ base_revision: 0, blob: 'file one', device: 'desktop' });
  assert.equal(first.status, 200);
  assert.deepEqual(JSON.parse(first.body), { revision: 1 });
  assert.deepEqual(await meta(), { exists: true, revision: 1 });

  const second = await upload({ base_revision: 1, blob: 'file two', device: 'desktop' });
  assert.deepEqual(JSON.parse(second.body), { revision: 2 });
  const download = await send(`${vault}/v1/blob`, { headers: BEARER });
  assert.equal(download.status, 200);
  assert.deepEqual(JSON.parse(download.body), { blob: 'file two', revision: 2 });
});

test('an upload on a base that is not the current revision is a conflict and stores nothing', async () => {
  await upload({ base_revision: 0, blob: 'theirs', device: 'laptop' });
  for (const base of [0, 2]) {
    const refused = await upload({ base_revision: base, blob: 'mine', device: 'desktop' });
    assert.equal(refused.status, 409);
  }
  const stored = await (await fetch(`${running.urls.control}/vaults`)).json();
  assert.deepEqual(stored, { 'lumetra-user-1': { revision: 1, blob: 'theirs', device: 'laptop' } });
});

test('upload bodies the service refuses', async (t) => {
  const cases = [
    ['no device', { base_revision: 0, blob: 'x' }],
    ['another member', { base_revision: 0, blob: 'x', device: 'd', extra: 1 }],
    ['a string revision', { base_revision: '0', blob: 'x', device: 'd' }],
    ['a negative revision', { base_revision: -1, blob: 'x', device: 'd' }],
    ['a fractional revision', { base_revision: 0.5, blob: 'x', device: 'd' }],
    ['a blob that is no string', { base_revision: 0, blob: { a: 1 }, device: 'd' }],
    ['an array', [0, 'x', 'd']],
  ];
  for (const [name, body] of cases) {
    await t.test(name, async () => {
      await sendJson(`${running.urls.control}/tokens`, 'POST', { token: TOKEN });
      assert.equal((await upload(body)).status, 400);
      assert.deepEqual(await meta(), { exists: false, revision: 0 });
    });
  }
  await t.test('not JSON, or not sent as JSON', async () => {
    await sendJson(`${running.urls.control}/tokens`, 'POST', { token: TOKEN });
    const broken = await send(`${vault}/v1/blob`, {
      method: 'PUT',
      headers: { ...BEARER, 'Content-Type': 'application/json' },
      body: '{"base_revision":0,',
    });
    assert.equal(broken.status, 400);
    const asText = await send(`${vault}/v1/blob`, {
      method: 'PUT',
      headers: { ...BEARER, 'Content-Type': 'text/plain' },
      body: JSON.stringify({ base_revision: 0, blob: 'x', device: 'd' }),
    });
    assert.equal(asText.status, 400);
    assert.deepEqual(await meta(), { exists: false, revision: 0 });
  });
});

test('every vault request wants an accepted bearer token, and revoked tokens stop working', async () => {
  const requests = [
    () => send(`${vault}/v1/meta`, { headers: {} }),
    () => send(`${vault}/v1/blob`, { headers: { Authorization: 'Bearer other' } }),
    () => upload({ base_revision: 0, blob: 'x', device: 'd' }, {}),
  ];
  for (const request of requests) assert.equal((await request()).status, 401);
  assert.equal((await send(`${vault}/v1/meta`, { headers: BEARER })).status, 200);
  await send(`${running.urls.control}/tokens`, { method: 'DELETE' });
  assert.equal((await send(`${vault}/v1/meta`, { headers: BEARER })).status, 401);
  assert.deepEqual(await (await fetch(`${running.urls.control}/vaults`)).json(), {});
});

test('each account has a vault of its own, and the control can seed one', async () => {
  await sendJson(`${running.urls.control}/tokens`, 'POST', { token: 'other-token', sub: 'someone-else' });
  const seeded = await sendJson(`${running.urls.control}/vaults/someone-else`, 'PUT', { revision: 7, blob: 'seed' });
  assert.equal(seeded.status, 204);
  assert.deepEqual(await meta(), { exists: false, revision: 0 });
  const theirs = await send(`${vault}/v1/blob`, { headers: { Authorization: 'Bearer other-token' } });
  assert.deepEqual(JSON.parse(theirs.body), { blob: 'seed', revision: 7 });
  const next = await upload({ base_revision: 7, blob: 'x', device: 'd' }, { Authorization: 'Bearer other-token' });
  assert.deepEqual(JSON.parse(next.body), { revision: 8 });
});
