// The cloud vault service: one stored vault file per account, numbered by revisions. An upload
// must name the revision it is based on; any other base is a conflict and nothing is stored.
import { bearerToken } from './grants.mjs';
import { emptyAnswer, jsonAnswer } from './answers.mjs';

export const VAULT_BASE_PATH = '/vault';

export const VAULT_ROUTES = {
  [`${VAULT_BASE_PATH}/v1/meta`]: () => 'meta',
  [`${VAULT_BASE_PATH}/v1/blob`]: (method) => (method === 'PUT' ? 'blob_put' : 'blob_get'),
};

export class VaultStore {
  // sub -> { revision, blob, device }
  #vaults = new Map();

  get(sub) {
    return this.#vaults.get(sub) ?? null;
  }

  put(sub, { revision, blob, device = null }) {
    if (!Number.isSafeInteger(revision) || revision < 0 || typeof blob !== 'string') {
      throw new Error('a stored vault has a non-negative integer "revision" and a string "blob"');
    }
    this.#vaults.set(sub, { revision, blob, device });
  }

  all() {
    return Object.fromEntries(this.#vaults);
  }

  clear() {
    this.#vaults.clear();
  }
}

function unauthorized() {
  return jsonAnswer(401, { error: 'invalid_token' }, { 'WWW-Authenticate': 'Bearer error="invalid_token"' });
}

function badRequest(reason) {
  return jsonAnswer(400, { error: reason });
}

// Reads the upload body: exactly the members base_revision, blob and device.
function readUpload(req, body) {
  const type = (req.headers['content-type'] ?? '').split(';')[0].trim().toLowerCase();
  if (type !== 'application/json') return { error: 'the body must be application/json' };
  let upload;
  try {
    upload = JSON.parse(body.toString('utf8'));
  } catch {
    return { error: 'the body is not JSON' };
  }
  if (upload === null || typeof upload !== 'object' || Array.isArray(upload)) {
    return { error: 'the body is not a JSON object' };
  }
  const names = Object.keys(upload).sort().join(',');
  if (names !== 'base_revision,blob,device') {
    return { error: 'the body has exactly the members base_revision, blob and device' };
  }
  const { base_revision: base, blob, device } = upload;
  if (!Number.isSafeInteger(base) || base < 0) return { error: 'base_revision is not a revision' };
  if (typeof blob !== 'string' || typeof device !== 'string') {
    return { error: 'blob and device are strings' };
  }
  return { base, blob, device };
}

export function vaultRequest(endpoint, grants, vaults, req, body) {
  const account = grants.accountOf(bearerToken(req));
  if (endpoint === 'meta') {
    if (req.method !== 'GET') return emptyAnswer(405);
    if (!account) return unauthorized();
    const stored = vaults.get(account.sub);
    return jsonAnswer(200, { exists: stored !== null, revision: stored?.revision ?? 0 });
  }
  if (endpoint === 'blob_get') {
    if (req.method !== 'GET') return emptyAnswer(405);
    if (!account) return unauthorized();
    const stored = vaults.get(account.sub);
    if (!stored) return jsonAnswer(404, { error: 'no vault stored' });
    return jsonAnswer(200, { blob: stored.blob, revision: stored.revision });
  }
  if (!account) return unauthorized();
  const upload = readUpload(req, body);
  if (upload.error) return badRequest(upload.error);
  const current = vaults.get(account.sub)?.revision ?? 0;
  if (upload.base !== current) {
    return jsonAnswer(409, { error: 'conflict', revision: current });
  }
  const revision = current + 1;
  vaults.put(account.sub, { revision, blob: upload.blob, device: upload.device });
  return jsonAnswer(200, { revision });
}
