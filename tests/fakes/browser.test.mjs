// The stand-in browser against the fake account service and a callback listener of the test.
import { spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, existsSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, beforeEach, test } from 'node:test';
import assert from 'node:assert/strict';
import { browse, tamperState } from './browser.mjs';
import { until } from '../lib/poll.mjs';
import { startFakeServices } from './services.mjs';

const here = dirname(fileURLToPath(import.meta.url));
let running;
let callback;
let seen;
let redirectUri;

before(async () => {
  callback = createServer((req, res) => {
    seen.push(req.url);
    res.writeHead(200, { 'Content-Type': 'text/html', Connection: 'close' });
    res.end('<p>Anmeldung erfolgreich</p>');
  });
  await new Promise((resolve) => callback.listen(0, '127.0.0.1', resolve));
  redirectUri = `http://127.0.0.1:${callback.address().port}/callback`;
  running = await startFakeServices({ settings: { redirect_uri: redirectUri } });
});
after(async () => {
  await running.close();
  callback.closeAllConnections();
  await new Promise((resolve) => callback.close(resolve));
});
beforeEach(() => {
  seen = [];
});

function authorizationUrl(state) {
  return (
    `${running.urls.account}/authorize?response_type=code&client_id=quillhaven` +
    `&redirect_uri=${encodeURIComponent(redirectUri)}&scope=openid%20profile&state=${state}` +
    '&code_challenge=E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM&code_challenge_method=S256'
  );
}

test('the browser follows the authorization URL to the callback with the code and the state', async () => {
  const reached = await browse(authorizationUrl('abcdef'), 'follow');
  assert.equal(seen.length, 1);
  const url = new URL(seen[0], redirectUri);
  assert.equal(url.pathname, '/callback');
  assert.equal(url.searchParams.get('state'), 'abcdef');
  assert.ok(url.searchParams.get('code'));
  assert.equal(reached, new URL(seen[0], redirectUri).href);
});

test('modes that change what reaches the callback', async (t) => {
  await t.test('wrong-state changes the last character only', async () => {
    await browse(authorizationUrl('abcdef'), 'wrong-state');
    assert.equal(new URL(seen[0], redirectUri).searchParams.get('state'), 'abcdeA');
  });
  await t.test('favicon-first asks for the icon before the callback', async () => {
    seen = [];
    await browse(authorizationUrl('s'), 'favicon-first');
    assert.equal(seen.length, 2);
    assert.equal(seen[0], '/favicon.ico');
    assert.ok(seen[1].startsWith('/callback?'));
  });
  await t.test('never visits nothing', async () => {
    seen = [];
    const logged = running.fakes.log.entries().length;
    assert.equal(await browse(authorizationUrl('s'), 'never'), null);
    assert.equal(running.fakes.log.entries().length, logged);
    assert.deepEqual(seen, []);
  });
});

test('changing the state', () => {
  const cases = [
    ['http://127.0.0.1:1/callback?code=c&state=xyzA', 'http://127.0.0.1:1/callback?code=c&state=xyzB'],
    ['http://127.0.0.1:1/callback?state=q&code=c', 'http://127.0.0.1:1/callback?state=A&code=c'],
    ['http://127.0.0.1:1/callback?code=c', 'http://127.0.0.1:1/callback?code=c&state=wrong'],
    ['http://127.0.0.1:1/callback?xstate=1', 'http://127.0.0.1:1/callback?xstate=1&state=wrong'],
  ];
  for (const [from, to] of cases) assert.equal(tamperState(from), to);
});

test('run as an opener, the browser returns at once and visits in the background', async () => {
  const folder = mkdtempSync(join(tmpdir(), 'qh-browser-'));
  try {
    const log = join(folder, 'visits.jsonl');
    const opener = spawn(join(here, 'browser.mjs'), [authorizationUrl('bg')], {
      env: { ...process.env, QH_BROWSER_LOG: log },
      stdio: 'ignore',
    });
    const status = await new Promise((resolve) => opener.on('exit', resolve));
    assert.equal(status, 0);
    const lines = await until(
      'the visit logged to its end',
      () => {
        if (!existsSync(log)) return null;
        const records = readFileSync(log, 'utf8').trim().split('\n').map((line) => JSON.parse(line));
        return records.at(-1)?.done ? records : null;
      },
      10_000,
      10,
    );
    assert.deepEqual(
      lines.map((record) => record.status ?? 'done'),
      [302, 200, 'done'],
    );
    assert.equal(lines[1].body, '<p>Anmeldung erfolgreich</p>');
    assert.equal(new URL(seen[0], redirectUri).searchParams.get('state'), 'bg');
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
});

test('an unknown mode is refused before anything is visited', async () => {
  const opener = spawn(join(here, 'browser.mjs'), [authorizationUrl('m')], {
    env: { ...process.env, QH_BROWSER_MODE: 'sideways' },
    stdio: 'ignore',
  });
  assert.equal(await new Promise((resolve) => opener.on('exit', resolve)), 2);
  assert.deepEqual(seen, []);
});
