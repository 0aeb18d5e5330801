// The fake account service: authorization request checks, the code exchange with PKCE, the
// refresh grant and userinfo.
import { after, before, beforeEach, test } from 'node:test';
import assert from 'node:assert/strict';
import { s256Challenge } from './grants.mjs';
import { send, sendForm } from './raw_http.mjs';
import { startFakeServices } from './services.mjs';

// RFC 7636, Appendix B.
const RFC_VERIFIER = 'dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk';
const RFC_CHALLENGE = 'E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM';
const REDIRECT = 'http://127.0.0.1:43117/callback';

let running;
let account;
before(async () => {
  running = await startFakeServices();
  account = running.urls.account;
});
after(() => running.close());
beforeEach(() => running.fakes.reset());

function authorizeUrl(overrides = {}) {
  const params = {
    response_type: 'code',
    client_id: 'quillhaven',
    redirect_uri: REDIRECT,
    scope: 'openid profile',
    state: 'st4te',
    code_challenge: RFC_CHALLENGE,
    code_challenge_method: 'S256',
    ...overrides,
  };
  const query = Object.entries(params)
    .filter(([, value]) => value !== undefined)
    .map(([name, value]) => `${name}=${encodeURIComponent(value)}`)
    .join('&');
  return `${account}/authorize?${query}`;
}

async function codeFor(overrides) {
  const answer = await send(authorizeUrl(overrides));
  assert.equal(answer.status, 302, answer.body);
  const location = new URL(answer.headers.location);
  return location.searchParams.get('code');
}

function exchange(code, overrides = {}) {
  return sendForm(`${account}/oauth/token`, {
    grant_type: 'authorization_code',
    code,
    redirect_uri: REDIRECT,
    client_id: 'quillhaven',
    code_verifier: RFC_VERIFIER,
    ...overrides,
  });
}

test('the S256 transformation gives the challenge of the RFC 7636 example', () => {
  assert.equal(s256Challenge(RFC_VERIFIER), RFC_CHALLENGE);
});

test('a valid authorization request is sent back to the redirect URI with a code and the state unchanged', async () => {
  const answer = await send(authorizeUrl({ state: 'a-B_9' }));
  assert.equal(answer.status, 302);
  const location = new URL(answer.headers.location);
  assert.equal(`${location.origin}${location.pathname}`, REDIRECT);
  assert.deepEqual([...location.searchParams.keys()], ['code', 'state']);
  assert.equal(location.searchParams.get('state'), 'a-B_9');
  assert.match(location.searchParams.get('code'), /^[A-Za-z0-9_-]{20,}$/);
});

test('authorization requests the service refuses', async (t) => {
  const cases = [
    // Without a known client and redirect URI the browser is not sent anywhere.
    { name: 'unknown client', params: { client_id: 'other' }, page: 400 },
    { name: 'other redirect URI', params: { redirect_uri: 'http://127.0.0.1:43118/callback' }, page: 400 },
    { name: 'response type token', params: { response_type: 'token' }, error: 'unsupported_response_type' },
    { name: 'other scope', params: { scope: 'openid' }, error: 'invalid_scope' },
    { name: 'no state', params: { state: undefined }, error: 'invalid_request' },
    { name: 'plain method', params: { code_challenge_method: 'plain' }, error: 'invalid_request' },
    { name: 'no method', params: { code_challenge_method: undefined }, error: 'invalid_request' },
    { name: 'short challenge', params: { code_challenge: RFC_CHALLENGE.slice(1) }, error: 'invalid_request' },
    { name: 'padded challenge', params: { code_challenge: `${RFC_CHALLENGE.slice(1)}=` }, error: 'invalid_request' },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      const answer = await send(authorizeUrl(c.params));
      if (c.page) {
        assert.equal(answer.status, c.page);
        assert.equal(answer.headers.location, undefined);
        return;
      }
      assert.equal(answer.status, 302);
      const location = new URL(answer.headers.location);
      assert.equal(location.searchParams.get('error'), c.error);
      assert.equal(location.searchParams.get('code'), null);
      // Only the case without a state names the state parameter.
      assert.equal(location.searchParams.get('state'), 'state' in c.params ? null : 'st4te');
    });
  }
  await t.test('a parameter given twice', async () => {
    const answer = await send(`${authorizeUrl()}&state=again`);
    assert.equal(answer.status, 400);
  });
});

test('the redirect URI can be set to another loopback callback', async () => {
  const other = 'http://127.0.0.1:5999/callback';
  running.fakes.grants.updateSettings({ redirect_uri: other });
  const answer = await send(authorizeUrl({ redirect_uri: other }));
  assert.equal(answer.status, 302);
  assert.ok(answer.headers.location.startsWith(`${other}?code=`));
});

test('the code exchange gives tokens only for the verifier of the challenge', async () => {
  const code = await codeFor();
  const wrongVerifier = await exchange(code, { code_verifier: `${RFC_VERIFIER.slice(0, -1)}l` });
  assert.equal(wrongVerifier.status, 400);
  assert.deepEqual(JSON.parse(wrongVerifier.body), { error: 'invalid_grant' });

  const code2 = await codeFor();
  const answer = await exchange(code2);
  assert.equal(answer.status, 200, answer.body);
  assert.match(answer.headers['content-type'], /^application\/json/);
  assert.equal(answer.headers['cache-control'], 'no-store');
  const reply = JSON.parse(answer.body);
  assert.equal(reply.token_type, 'Bearer');
  assert.equal(reply.expires_in, 3600);
  assert.equal(typeof reply.access_token, 'string');
  assert.equal(typeof reply.refresh_token, 'string');

  const info = await send(`${account}/userinfo`, { headers: { Authorization: `Bearer ${reply.access_token}` } });
  assert.equal(info.status, 200);
  assert.deepEqual(JSON.parse(info.body), { sub: 'lumetra-user-1', name: 'Testnutzerin' });
});

test('a code is good for one exchange, and its second use revokes the tokens of the first', async () => {
  const code = await codeFor();
  const first = JSON.parse((await exchange(code)).body);
  const second = await exchange(code);
  assert.equal(second.status, 400);
  assert.deepEqual(JSON.parse(second.body), { error: 'invalid_grant' });
  const info = await send(`${account}/userinfo`, { headers: { Authorization: `Bearer ${first.access_token}` } });
  assert.equal(info.status, 401);
});

test('code exchanges the service refuses', async (t) => {
  const cases = [
    { name: 'other redirect URI', fields: { redirect_uri: 'http://127.0.0.1:1/callback' }, status: 400, error: 'invalid_grant' },
    { name: 'other client', fields: { client_id: 'someone' }, status: 401, error: 'invalid_client' },
    { name: 'no verifier', fields: { code_verifier: undefined }, status: 400, error: 'invalid_request' },
    { name: 'verifier too short', fields: { code_verifier: 'abc' }, status: 400, error: 'invalid_grant' },
    { name: 'unknown code', fields: { code: 'nope' }, status: 400, error: 'invalid_grant' },
    { name: 'unknown grant type', fields: { grant_type: 'password' }, status: 400, error: 'unsupported_grant_type' },
    { name: 'no grant type', fields: { grant_type: undefined }, status: 400, error: 'invalid_request' },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      const fields = {
        grant_type: 'authorization_code',
        code: await codeFor(),
        redirect_uri: REDIRECT,
        client_id: 'quillhaven',
        code_verifier: RFC_VERIFIER,
        ...c.fields,
      };
      for (const name of Object.keys(fields)) if (fields[name] === undefined) delete fields[name];
      const answer = await sendForm(`${account}/oauth/token`, fields);
      assert.equal(answer.status, c.status, answer.body);
      assert.deepEqual(JSON.parse(answer.body), { error: c.error });
    });
  }
  await t.test('an Authorization header from a public client', async () => {
    const fields = {
      grant_type: 'authorization_code',
      code: await codeFor(),
      redirect_uri: REDIRECT,
      client_id: 'quillhaven',
      code_verifier: RFC_VERIFIER,
    };
    const answer = await sendForm(`${account}/oauth/token`, fields, { Authorization: 'Basic cXVpbGxoYXZlbjo=' });
    assert.equal(answer.status, 401);
  });
  await t.test('a JSON body instead of a form', async () => {
    const answer = await send(`${account}/oauth/token`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ grant_type: 'authorization_code' }),
    });
    assert.equal(answer.status, 400);
  });
});

test('the refresh grant issues a working access token and rotates the refresh token', async () => {
  const first = JSON.parse((await exchange(await codeFor())).body);
  const refresh = (token) =>
    sendForm(`${account}/oauth/token`, { grant_type: 'refresh_token', refresh_token: token, client_id: 'quillhaven' });
  const answer = await refresh(first.refresh_token);
  assert.equal(answer.status, 200, answer.body);
  const renewed = JSON.parse(answer.body);
  assert.notEqual(renewed.access_token, first.access_token);
  assert.notEqual(renewed.refresh_token, first.refresh_token);
  const info = await send(`${account}/userinfo`, { headers: { Authorization: `Bearer ${renewed.access_token}` } });
  assert.equal(info.status, 200);
  assert.equal((await refresh(first.refresh_token)).status, 400);
  assert.equal((await refresh(renewed.refresh_token)).status, 200);
});

test('settings leave expires_in and the refresh token out of the reply', async () => {
  running.fakes.grants.updateSettings({ expires_in: null, rotate_refresh_token: false });
  const first = JSON.parse((await exchange(await codeFor())).body);
  assert.equal('expires_in' in first, false);
  const answer = await sendForm(`${account}/oauth/token`, {
    grant_type: 'refresh_token',
    refresh_token: first.refresh_token,
    client_id: 'quillhaven',
  });
  const renewed = JSON.parse(answer.body);
  // Without rotation the stored refresh token stays in use, so none comes back.
  assert.equal('refresh_token' in renewed, false);
  running.fakes.grants.updateSettings({ issue_refresh_token: false });
  const third = JSON.parse((await exchange(await codeFor())).body);
  assert.equal('refresh_token' in third, false);
});

// The hooks run before every subtest too, so each subtest signs in for itself.
test('userinfo wants the bearer token of an issued access token', async (t) => {
  for (const [name, makeHeader, status] of [
    ['no header', () => undefined, 401],
    ['unknown token', () => 'Bearer x', 401],
    ['another scheme', (token) => `Basic ${token}`, 401],
    ['two blanks', (token) => `Bearer  ${token}`, 401],
    ['lower-case scheme', (token) => `bearer ${token}`, 200],
  ]) {
    await t.test(name, async () => {
      const { access_token: token } = JSON.parse((await exchange(await codeFor())).body);
      const header = makeHeader(token);
      const answer = await send(`${account}/userinfo`, { headers: header ? { Authorization: header } : {} });
      assert.equal(answer.status, status);
      if (status === 401) assert.match(answer.headers['www-authenticate'], /^Bearer/);
    });
  }
});
