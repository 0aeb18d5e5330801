// Failure switches set through the control port, and the request log.
import { Agent } from 'node:http';
import { after, before, beforeEach, test } from 'node:test';
import assert from 'node:assert/strict';
import { until } from '../lib/poll.mjs';
import { send, sendJson } from './raw_http.mjs';
import { startFakeServices } from './services.mjs';

const BEARER = { Authorization: 'Bearer tok' };

let running;
let vault;
let control;
before(async () => {
  running = await startFakeServices();
  ({ vault, control } = running.urls);
});
after(() => running.close());
beforeEach(async () => {
  assert.equal((await send(`${control}/reset`, { method: 'POST' })).status, 204);
  await sendJson(`${control}/tokens`, 'POST', { token: 'tok', label: 'seeded' });
});

async function setSwitch(endpoint, faults) {
  const answer = await sendJson(`${control}/switches/${endpoint}`, 'PUT', faults);
  assert.equal(answer.status, 204, answer.body);
}

const upload = (base) => sendJson(`${vault}/v1/blob`, 'PUT', { base_revision: base, blob: `at ${base}`, device: 'desktop' }, BEARER);
const stored = async () => (await (await fetch(`${control}/vaults`)).json())['lumetra-user-1'] ?? null;

test('conflicts n times, then the upload is stored', async () => {
  await setSwitch('blob_put', { status: 409, times: 3 });
  for (let i = 0; i < 3; i += 1) {
    assert.equal((await upload(0)).status, 409);
    assert.equal(await stored(), null);
  }
  const answer = await upload(0);
  assert.equal(answer.status, 200);
  assert.deepEqual(JSON.parse(answer.body), { revision: 1 });
  assert.deepEqual(await (await fetch(`${control}/switches`)).json(), {});
});

test('queued faults apply in order, and one without times stays', async () => {
  await setSwitch('meta', [{ status: 500, times: 1 }, { status: 503 }]);
  const statuses = [];
  for (let i = 0; i < 3; i += 1) statuses.push((await send(`${vault}/v1/meta`, { headers: BEARER })).status);
  assert.deepEqual(statuses, [500, 503, 503]);
  await send(`${control}/switches/meta`, { method: 'DELETE' });
  assert.equal((await send(`${vault}/v1/meta`, { headers: BEARER })).status, 200);
});

test('answers a fault puts in place of the service', async (t) => {
  const cases = [
    { name: 'a bare status', fault: { status: 502 }, status: 502, body: '', type: undefined },
    { name: 'a status with JSON', fault: { status: 400, json: { error: 'x' } }, status: 400, body: '{"error":"x"}', type: 'application/json' },
    { name: 'a malformed body', fault: { body: '{"exists":tru' }, status: 200, body: '{"exists":tru', type: 'application/json' },
    { name: 'wrong types', fault: { json: { exists: 'yes', revision: -1 } }, status: 200, body: '{"exists":"yes","revision":-1}', type: 'application/json' },
    { name: 'an empty success', fault: { status: 200 }, status: 200, body: '', type: undefined },
    { name: 'another content type', fault: { body: 'hi', content_type: 'text/html' }, status: 200, body: 'hi', type: 'text/html' },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      await setSwitch('meta', c.fault);
      const answer = await send(`${vault}/v1/meta`, { headers: BEARER });
      assert.equal(answer.status, c.status);
      assert.equal(answer.body, c.body);
      assert.equal(answer.headers['content-length'], String(Buffer.byteLength(c.body)));
      assert.equal(answer.headers['content-type'], c.type);
    });
  }
});

test('with handle the service does its work and the fault replaces the answer', async () => {
  await setSwitch('blob_put', { handle: true, body: '' });
  const answer = await upload(0);
  assert.equal(answer.status, 200);
  assert.equal(answer.body, '');
  assert.equal((await stored()).revision, 1);
  // Without handle the request never reaches the service.
  await setSwitch('blob_put', { status: 500 });
  assert.equal((await upload(1)).status, 500);
  assert.equal((await stored()).revision, 1);
});

test('merge and omit change members of the service\'s own answer', async () => {
  await setSwitch('blob_put', { merge: { revision: '9', extra: [1] }, times: 1 });
  const put = await upload(0);
  assert.equal(put.status, 200);
  assert.deepEqual(JSON.parse(put.body), { revision: '9', extra: [1] });
  assert.equal((await stored()).revision, 1);

  await setSwitch('userinfo', { omit: ['name'], merge: { preferred_username: 'x' } });
  const info = await send(`${running.urls.account}/userinfo`, { headers: BEARER });
  assert.deepEqual(JSON.parse(info.body), { sub: 'lumetra-user-1', preferred_username: 'x' });
});

test('a delay holds back the head, and a client that gives up does not disturb the service', async () => {
  await setSwitch('meta', { delay_ms: 25_000, times: 1 });
  const gaveUp = AbortSignal.timeout(200);
  await assert.rejects(send(`${vault}/v1/meta`, { headers: BEARER, signal: gaveUp }));
  const next = await send(`${vault}/v1/meta`, { headers: BEARER });
  assert.equal(next.status, 200);

  await setSwitch('meta', { delay_ms: 300, times: 1 });
  const started = Date.now();
  assert.equal((await send(`${vault}/v1/meta`, { headers: BEARER })).status, 200);
  assert.ok(Date.now() - started >= 290);
});

test('a held answer waits for its release, and the upload is stored before it', async () => {
  await setSwitch('blob_put', { hold: true, times: 1 });
  let answered = false;
  const pending = upload(0).then((answer) => {
    answered = true;
    return answer;
  });
  await until('the held upload in the log', async () => (await (await fetch(`${control}/log`)).json()).length > 0, 10_000, 10);
  assert.equal((await stored()).revision, 1);
  // Other requests go on meanwhile.
  assert.equal((await send(`${vault}/v1/meta`, { headers: BEARER })).status, 200);
  assert.equal(answered, false);
  const released = await send(`${control}/release/blob_put`, { method: 'POST' });
  assert.equal(released.status, 200);
  assert.deepEqual(JSON.parse(released.body), { released: 1 });
  const answer = await pending;
  assert.equal(answer.status, 200);
  assert.deepEqual(JSON.parse(answer.body), { revision: 1 });
  // Nothing is held any more.
  const again = await send(`${control}/release/blob_put`, { method: 'POST' });
  assert.equal(again.status, 409);
  assert.equal(JSON.parse(again.body).error, 'no answer is held at blob_put');
});

test('a redirect loop points every hop at the next one', async () => {
  await setSwitch('blob_get', { redirect: 'loop' });
  let target = '/vault/v1/blob';
  for (let hop = 1; hop <= 3; hop += 1) {
    const answer = await send(`http://${new URL(vault).host}${target}`, { headers: BEARER });
    assert.equal(answer.status, 302);
    assert.equal(answer.headers.location, `/vault/v1/blob?loop=${hop}`);
    target = answer.headers.location;
  }
  await setSwitch('blob_put', { redirect: 'http://127.0.0.1:1/elsewhere', status: 307 });
  const answer = await upload(0);
  assert.equal(answer.status, 307);
  assert.equal(answer.headers.location, 'http://127.0.0.1:1/elsewhere');
});

test('a huge body has the size asked for and is JSON to its end', async () => {
  const size = 3 * 1024 * 1024 + 7;
  await setSwitch('blob_get', { huge_bytes: size });
  const answer = await send(`${vault}/v1/blob`, { headers: BEARER });
  assert.equal(answer.headers['content-length'], String(size));
  assert.equal(Buffer.byteLength(answer.body), size);
  assert.equal(JSON.parse(answer.body).revision, 1);
});

test('an endless body goes on until the client stops reading', async () => {
  await setSwitch('blob_get', { endless: true, times: 1 });
  const received = await new Promise((resolve, reject) => {
    let size = 0;
    const req = fetch(`${vault}/v1/blob`, { headers: BEARER }).then(async (res) => {
      assert.equal(res.headers.get('content-length'), null);
      const reader = res.body.getReader();
      while (size < 8 * 1024 * 1024) {
        const { value, done } = await reader.read();
        if (done) return reject(new Error('the body ended'));
        size += value.length;
      }
      await reader.cancel();
      resolve(size);
    });
    req.catch(reject);
  });
  assert.ok(received >= 8 * 1024 * 1024);
  assert.equal((await send(`${vault}/v1/meta`, { headers: BEARER })).status, 200);
});

test('a dripping body arrives whole, one piece per interval', async () => {
  await setSwitch('meta', { handle: true, drip_ms: 40, drip_bytes: 10 });
  const started = Date.now();
  const answer = await send(`${vault}/v1/meta`, { headers: BEARER });
  const body = '{"exists":false,"revision":0}';
  assert.equal(answer.body, body);
  const pauses = Math.ceil(body.length / 10) - 1;
  assert.ok(Date.now() - started >= pauses * 40 - 5);
});

test('closing the connection, at once or in the middle of the body', async () => {
  await setSwitch('blob_put', { close: 'at_once', times: 1 });
  await assert.rejects(upload(0), /socket hang up|ECONNRESET/);
  assert.equal(await stored(), null);
  await setSwitch('meta', { close: 'mid_body', json: { exists: true, revision: 12345 }, times: 1 });
  await assert.rejects(send(`${vault}/v1/meta`, { headers: BEARER }), /cut short|aborted|ECONNRESET/);
  assert.equal((await send(`${vault}/v1/meta`, { headers: BEARER })).status, 200);
});

test('an error redirect from the authorization endpoint keeps the state and carries no code', async () => {
  await setSwitch('authorize', { error_redirect: 'access_denied' });
  const query = new URLSearchParams({
    response_type: 'code',
    client_id: 'quillhaven',
    redirect_uri: 'http://127.0.0.1:43117/callback',
    scope: 'openid profile',
    state: 'S1',
    code_challenge: 'E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM',
    code_challenge_method: 'S256',
  });
  const answer = await send(`${running.urls.account}/authorize?${query}`);
  assert.equal(answer.status, 302);
  assert.equal(answer.headers.location, 'http://127.0.0.1:43117/callback?error=access_denied&state=S1');
});

test('switches the control refuses', async (t) => {
  const cases = [
    ['an unknown endpoint', 'blobs', { status: 500 }],
    ['an unknown field', 'meta', { stauts: 500 }],
    ['a status out of range', 'meta', { status: 1000 }],
    ['times zero', 'meta', { status: 500, times: 0 }],
    ['body and json', 'meta', { body: 'x', json: 1 }],
    ['an unknown close', 'meta', { close: 'later' }],
    ['a hold that is no boolean', 'meta', { hold: 1 }],
    ['an error redirect elsewhere', 'token', { error_redirect: 'access_denied' }],
    ['not an object', 'meta', 'status 500'],
    ['merge with a body', 'meta', { merge: { a: 1 }, body: '{}' }],
    ['omit that is no list', 'meta', { omit: 'name' }],
  ];
  for (const [name, endpoint, fault] of cases) {
    await t.test(name, async () => {
      const answer = await sendJson(`${control}/switches/${endpoint}`, 'PUT', fault);
      assert.equal(answer.status, 400);
      assert.match(JSON.parse(answer.body).error, /./);
    });
  }
});

test('the log holds each request as sent, with the bearer token masked', async () => {
  await send(`${control}/log`, { method: 'DELETE' });
  await send(`${running.urls.account}/oauth/token`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/x-www-form-urlencoded', Accept: '*/*' },
    body: 'grant_type=refresh_token&refresh_token=r&client_id=quillhaven',
  });
  await send(`${vault}/v1/meta`, { headers: { Authorization: 'Bearer tok' } });
  await send(`${vault}/v1/meta`, { headers: { Authorization: 'Bearer not-known' } });
  const log = await (await fetch(`${control}/log`)).json();
  assert.equal(log.length, 3);
  assert.deepEqual(
    log.map(({ service, endpoint, method, target, status }) => ({ service, endpoint, method, target, status })),
    [
      { service: 'account', endpoint: 'token', method: 'POST', target: '/oauth/token', status: 400 },
      { service: 'vault', endpoint: 'meta', method: 'GET', target: '/vault/v1/meta', status: 200 },
      { service: 'vault', endpoint: 'meta', method: 'GET', target: '/vault/v1/meta', status: 401 },
    ],
  );
  assert.equal(log[0].body, 'grant_type=refresh_token&refresh_token=r&client_id=quillhaven');
  const names = log[0].headers.map(([name]) => name);
  assert.deepEqual(names.slice(0, 2), ['Content-Type', 'Accept']);
  assert.deepEqual(log[1].headers.find(([name]) => name === 'Authorization'), ['Authorization', 'Bearer [seeded]']);
  assert.deepEqual(log[2].headers.find(([name]) => name === 'Authorization'), ['Authorization', 'Bearer [unknown token, 9 bytes]']);
  assert.ok(!JSON.stringify(log).includes('tok"'));
});

test('the log tells requests on new connections from requests on a kept one', async () => {
  await send(`${control}/log`, { method: 'DELETE' });
  await send(`${vault}/v1/meta`, { headers: BEARER });
  await send(`${vault}/v1/meta`, { headers: BEARER });
  const agent = new Agent({ keepAlive: true, maxSockets: 1 });
  await send(`${vault}/v1/meta`, { headers: BEARER, agent });
  await send(`${vault}/v1/meta`, { headers: BEARER, agent });
  agent.destroy();
  const connections = (await (await fetch(`${control}/log`)).json()).map((entry) => entry.connection);
  assert.equal(new Set(connections.slice(0, 3)).size, 3);
  assert.equal(connections[3], connections[2]);
});
