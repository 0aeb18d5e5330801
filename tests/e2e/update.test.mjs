// The update flow in Chromium against devhost: a local HTTPS update server (a test authority and
// a minisign key pair made here) offers a release above the configured version; the page shows
// the update button, a click shows the download's progress, the package replaces devhost's
// update target, and the page asks for the restart.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';
import { DEADLINE, MASTER, launchBrowser, removeTemporaryFolders, startDevhost, temporaryFolder } from './devhost.mjs';

const root = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
// A release above the version the build was configured with, so that a version bump changes
// no test.
const configured = JSON.parse(readFileSync(join(root, 'app/quillhaven.json'), 'utf8')).version;
const offered = `${Number(configured.split('.')[0]) + 1}.0.0`;

let browser;
before(async () => (browser = await launchBrowser()));
after(async () => {
  await browser?.close();
  removeTemporaryFolders();
});

function run(program, args) {
  execFileSync(program, args, { stdio: 'ignore' });
}

// A test authority and a certificate for 127.0.0.1 signed by it.
function makeAuthority(folder) {
  const at = (name) => join(folder, name);
  writeFileSync(at('ext.cnf'), 'subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n');
  const ec = ['-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:P-256', '-nodes'];
  run('openssl', ['req', '-x509', ...ec, '-keyout', at('ca.key'), '-out', at('ca.pem'), '-days', '2', '-subj', '/CN=Update Test CA']);
  run('openssl', ['req', ...ec, '-keyout', at('server.key'), '-out', at('server.csr'), '-subj', '/CN=127.0.0.1']);
  run('openssl', ['x509', '-req', '-in', at('server.csr'), '-CA', at('ca.pem'), '-CAkey', at('ca.key'), '-CAcreateserial', '-out', at('server.pem'), '-days', '2', '-extfile', at('ext.cnf')]);
  return { ca: at('ca.pem'), cert: at('server.pem'), key: at('server.key') };
}

async function startUpdateServer(t, authority, routesFile) {
  const child = spawn('node', [join(root, 'shell/tests/updater/update_server.mjs'), authority.cert, authority.key, routesFile], {
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  t.after(() => child.kill('SIGTERM'));
  const line = await new Promise((resolve, reject) => {
    child.once('exit', (code) => reject(new Error(`the update server exited with ${code}`)));
    createInterface({ input: child.stdout }).once('line', resolve);
  });
  return `https://127.0.0.1:${JSON.parse(line).port}`;
}

test('an offered update is shown, installed with progress and ends in the restart request', async (t) => {
  const folder = temporaryFolder('qh-update-');
  const authority = makeAuthority(folder);
  run('minisign', ['-G', '-W', '-p', join(folder, 'release.pub'), '-s', join(folder, 'release.key')]);
  const packageFile = join(folder, `quillhaven-${offered}`);
  const packageBytes = Buffer.alloc(3 << 20, 'Q');
  writeFileSync(packageFile, packageBytes);
  run('minisign', ['-S', '-s', join(folder, 'release.key'), '-m', packageFile, '-x', packageFile + '.minisig']);

  const routesFile = join(folder, 'routes.json');
  writeFileSync(routesFile, '{}');
  const server = await startUpdateServer(t, authority, routesFile);
  const manifest = {
    version: offered,
    notes: 'Neue Funktionen',
    pub_date: '2026-12-16T12:00:00Z',
    platforms: {
      'linux-x86_64': { url: `${server}/package`, signature: readFileSync(packageFile + '.minisig').toString('base64') },
    },
  };
  writeFileSync(routesFile, JSON.stringify({ '/latest.json': { body: JSON.stringify(manifest) }, '/package': { file: packageFile } }));

  const target = join(folder, 'installed-quillhaven');
  writeFileSync(target, 'old program', { mode: 0o755 });
  const host = await startDevhost(t, [
    '--update-endpoint', `${server}/latest.json`,
    '--update-pubkey', readFileSync(join(folder, 'release.pub')).toString('base64'),
    '--update-ca', authority.ca,
    '--update-target', target,
  ]);
  await host.call('create_vault', { masterPassword: MASTER });

  const page = await browser.newPage();
  t.after(() => page.close());
  const restart = page.waitForRequest((request) => request.url().endsWith('/invoke/' + encodeURIComponent('plugin:process|restart')), { timeout: DEADLINE });
  const labels = new Set();
  await page.exposeFunction('seenLabel', (label) => labels.add(label));
  await page.goto(host.url);

  const button = page.locator('.update-btn');
  await button.waitFor({ timeout: DEADLINE });
  assert.equal(await button.textContent(), '⬆ Update');
  assert.equal(await button.getAttribute('title'), `Update auf v${offered} installieren`);

  // Every label the button shows on the way, as it changes.
  await button.evaluate((element) => {
    new MutationObserver(() => window.seenLabel(element.textContent)).observe(element, {
      childList: true,
      characterData: true,
      subtree: true,
    });
  });
  await button.click();
  await restart;
  await page.waitForFunction(() => document.querySelector('.update-btn')?.textContent === '⬇ 100%', null, { timeout: DEADLINE });
  assert.ok(await button.isDisabled());
  assert.ok([...labels].some((label) => /^⬇ \d+%$/.test(label)), [...labels].join(', '));
  assert.ok(readFileSync(target).equals(packageBytes), 'the update target holds the new package');
});
