#!/usr/bin/env node
// Fakes of the account service and the cloud vault service on 127.0.0.1, each on an ephemeral
// port of its own, and a control port for the test. Run as a program it prints one JSON line,
//   {"account":"http://127.0.0.1:A","vault":"http://127.0.0.1:V/vault","control":"http://127.0.0.1:C"}
// once all three listen, and runs until SIGTERM or SIGINT (or until standard input ends, with
// --exit-with-stdin). Node tests may import startFakeServices instead. README.md has the rest.
import { createServer } from 'node:http';
import { fileURLToPath } from 'node:url';
import { ACCOUNT_ROUTES, authorize, token, userinfo } from './account_service.mjs';
import { deliver, faultAnswer, jsonAnswer, textAnswer } from './answers.mjs';
import { controlRequest } from './control.mjs';
import { Grants } from './grants.mjs';
import { Holds } from './holds.mjs';
import { RequestLog } from './request_log.mjs';
import { Switches, faultLetsServiceHandle } from './switches.mjs';
import { VAULT_BASE_PATH, VAULT_ROUTES, VaultStore, vaultRequest } from './vault_service.mjs';

// Far above any vault file a test makes; a larger request is refused, not buffered.
const MAX_REQUEST_BYTES = 256 * 1024 * 1024;

function readBody(req) {
  return new Promise((resolve, reject) => {
    const chunks = [];
    let size = 0;
    req.on('data', (chunk) => {
      size += chunk.length;
      if (size > MAX_REQUEST_BYTES) {
        reject(new Error('request body too large'));
        req.destroy();
        return;
      }
      chunks.push(chunk);
    });
    req.on('end', () => resolve(Buffer.concat(chunks)));
    req.on('error', reject);
  });
}

function endpointOf(service, pathname, method) {
  if (service === 'account') return ACCOUNT_ROUTES[pathname] ?? 'unknown';
  return VAULT_ROUTES[pathname]?.(method) ?? 'unknown';
}

function serviceAnswer(fakes, endpoint, req, body) {
  switch (endpoint) {
    case 'authorize':
      return authorize(fakes.grants, req, undefined);
    case 'token':
      return token(fakes.grants, req, body);
    case 'userinfo':
      return userinfo(fakes.grants, req);
    case 'meta':
    case 'blob_get':
    case 'blob_put':
      return vaultRequest(endpoint, fakes.grants, fakes.vaults, req, body);
    default:
      return jsonAnswer(404, { error: 'no such endpoint' });
  }
}

async function serviceRequest(fakes, service, req, res) {
  let body;
  try {
    body = await readBody(req);
  } catch {
    return;
  }
  const { pathname } = new URL(req.url, 'http://fake');
  const endpoint = endpointOf(service, pathname, req.method);
  const entry = fakes.log.record({
    service,
    endpoint,
    req,
    body,
    labelOf: (t) => fakes.grants.labelOf(t),
  });
  const fault = endpoint === 'unknown' ? null : fakes.switches.take(endpoint);
  let answer;
  if (fault?.error_redirect !== undefined) {
    answer = authorize(fakes.grants, req, fault.error_redirect);
  } else {
    answer = !fault || faultLetsServiceHandle(fault) ? serviceAnswer(fakes, endpoint, req, body) : null;
    if (fault) answer = faultAnswer(fault, req, answer);
  }
  entry.status = answer.status;
  entry.fault = fault;
  if (fault?.hold && !(await fakes.holds.hold(endpoint, res))) return;
  await deliver(res, answer, fault);
}

async function controlServerRequest(fakes, req, res) {
  let body;
  try {
    body = await readBody(req);
  } catch {
    return;
  }
  await deliver(res, controlRequest(fakes, req, body), null);
}

function listen(server) {
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => resolve(server.address().port));
  });
}

// Starts the three servers. `settings` changes the account service's defaults (grants.mjs).
export async function startFakeServices({ settings } = {}) {
  const fakes = {
    grants: new Grants(),
    vaults: new VaultStore(),
    switches: new Switches(),
    log: new RequestLog(),
    holds: new Holds(),
    reset() {
      fakes.holds.releaseAll();
      fakes.grants = new Grants();
      if (settings) fakes.grants.updateSettings(settings);
      fakes.vaults.clear();
      fakes.switches.clear();
      fakes.log.clear();
    },
  };
  if (settings) fakes.grants.updateSettings(settings);
  const handler = (fn) => (req, res) =>
    fn(req, res).catch((error) => {
      if (!res.headersSent) deliver(res, textAnswer(500, `fake failed: ${error.stack}`), null);
      else res.destroy();
    });
  const servers = {
    account: createServer(handler((req, res) => serviceRequest(fakes, 'account', req, res))),
    vault: createServer(handler((req, res) => serviceRequest(fakes, 'vault', req, res))),
    control: createServer(handler((req, res) => controlServerRequest(fakes, req, res))),
  };
  const ports = {};
  for (const [name, server] of Object.entries(servers)) ports[name] = await listen(server);
  return {
    fakes,
    urls: {
      account: `http://127.0.0.1:${ports.account}`,
      vault: `http://127.0.0.1:${ports.vault}${VAULT_BASE_PATH}`,
      control: `http://127.0.0.1:${ports.control}`,
    },
    async close() {
      await Promise.all(
        Object.values(servers).map(
          (server) =>
            new Promise((resolve) => {
              server.close(() => resolve());
              server.closeAllConnections();
            }),
        ),
      );
    },
  };
}

function parseArguments(argv) {
  const options = { settings: undefined, exitWithStdin: false };
  for (let i = 0; i < argv.length; i += 1) {
    if (argv[i] === '--settings' && i + 1 < argv.length) options.settings = JSON.parse(argv[++i]);
    else if (argv[i] === '--exit-with-stdin') options.exitWithStdin = true;
    else throw new Error(`unknown argument ${argv[i]}`);
  }
  return options;
}

async function main() {
  const options = parseArguments(process.argv.slice(2));
  const running = await startFakeServices({ settings: options.settings });
  const stop = () => running.close().then(() => process.exit(0));
  process.on('SIGTERM', stop);
  process.on('SIGINT', stop);
  if (options.exitWithStdin) {
    process.stdin.on('end', stop);
    process.stdin.on('error', stop);
    process.stdin.resume();
  }
  process.stdout.write(`${JSON.stringify(running.urls)}\n`);
}

if (process.argv[1] && fileURLToPath(import.meta.url) === process.argv[1]) {
  main().catch((error) => {
    process.stderr.write(`fake services: ${error.message}\n`);
    process.exit(2);
  });
}
