// What the account service remembers: its settings, the authorization codes it handed out and
// the tokens it issued. The vault service trusts the same access tokens.
import { createHash, randomBytes } from 'node:crypto';

export const DEFAULT_SETTINGS = Object.freeze({
  client_id: 'quillhaven',
  redirect_uri: 'http://127.0.0.1:43117/callback',
  scope: 'openid profile',
  user: Object.freeze({ sub: 'lumetra-user-1', name: 'Testnutzerin' }),
  // null leaves the member out of the token reply.
  expires_in: 3600,
  issue_refresh_token: true,
  rotate_refresh_token: true,
});

const SETTING_TYPES = {
  client_id: 'string',
  redirect_uri: 'string',
  scope: 'string',
  user: 'object',
  expires_in: 'integer-or-null',
  issue_refresh_token: 'boolean',
  rotate_refresh_token: 'boolean',
};

// The S256 transformation: BASE64URL(SHA256(ASCII(code_verifier))).
export function s256Challenge(verifier) {
  return createHash('sha256').update(verifier, 'ascii').digest('base64url');
}

// 43 to 128 characters of the unreserved set.
export function isWellFormedVerifier(verifier) {
  return /^[A-Za-z0-9\-._~]{43,128}$/.test(verifier);
}

// A base64url SHA-256 digest without padding.
export function isWellFormedChallenge(challenge) {
  return /^[A-Za-z0-9_-]{43}$/.test(challenge);
}

function secret() {
  return randomBytes(24).toString('base64url');
}

export class Grants {
  settings = structuredClone(DEFAULT_SETTINGS);
  #codes = new Map();
  #accessTokens = new Map();
  #refreshTokens = new Map();
  #issued = 0;

  updateSettings(changes) {
    if (changes === null || typeof changes !== 'object' || Array.isArray(changes)) {
      throw new Error('settings are a JSON object');
    }
    for (const [name, value] of Object.entries(changes)) {
      const type = SETTING_TYPES[name];
      const ok =
        (type === 'string' && typeof value === 'string') ||
        (type === 'boolean' && typeof value === 'boolean') ||
        (type === 'integer-or-null' && (value === null || Number.isSafeInteger(value))) ||
        (type === 'object' &&
          value !== null &&
          typeof value === 'object' &&
          typeof value.sub === 'string');
      if (type === undefined) throw new Error(`unknown setting "${name}"`);
      if (!ok) throw new Error(`setting "${name}" has an unusable value`);
    }
    Object.assign(this.settings, structuredClone(changes));
  }

  issueCode({ clientId, redirectUri, challenge }) {
    const code = secret();
    this.#codes.set(code, {
      clientId,
      redirectUri,
      challenge,
      account: { ...this.settings.user },
      used: false,
      tokens: [],
    });
    return code;
  }

  // The code's grant, or an error code of the token endpoint. A code works once; a second use
  // revokes what the first issued, as a leaked code must not keep its tokens alive.
  redeemCode({ code, clientId, redirectUri, verifier }) {
    const grant = this.#codes.get(code);
    if (!grant) return { error: 'invalid_grant' };
    if (grant.used) {
      for (const token of grant.tokens) this.#revoke(token);
      return { error: 'invalid_grant' };
    }
    if (grant.clientId !== clientId) return { error: 'invalid_grant' };
    if (grant.redirectUri !== redirectUri) return { error: 'invalid_grant' };
    if (!isWellFormedVerifier(verifier) || s256Challenge(verifier) !== grant.challenge) {
      return { error: 'invalid_grant' };
    }
    grant.used = true;
    const reply = this.#issue(grant.account, clientId, null);
    grant.tokens.push(reply.access_token, reply.refresh_token);
    return { reply };
  }

  refresh({ refreshToken, clientId }) {
    const grant = this.#refreshTokens.get(refreshToken);
    if (!grant || grant.clientId !== clientId) return { error: 'invalid_grant' };
    const rotate = this.settings.rotate_refresh_token;
    if (rotate) this.#refreshTokens.delete(refreshToken);
    return { reply: this.#issue(grant.account, clientId, rotate ? null : refreshToken) };
  }

  #issue(account, clientId, keptRefreshToken) {
    this.#issued += 1;
    const label = `at${this.#issued}`;
    const accessToken = `${label}.${secret()}`;
    this.#accessTokens.set(accessToken, { label, account });
    const reply = { access_token: accessToken, token_type: 'Bearer', scope: this.settings.scope };
    if (this.settings.expires_in !== null) reply.expires_in = this.settings.expires_in;
    if (this.settings.issue_refresh_token) {
      const refreshToken = keptRefreshToken ?? `rt${this.#issued}.${secret()}`;
      this.#refreshTokens.set(refreshToken, { clientId, account });
      if (keptRefreshToken === null) reply.refresh_token = refreshToken;
    }
    return reply;
  }

  #revoke(token) {
    this.#accessTokens.delete(token);
    this.#refreshTokens.delete(token);
  }

  // An access token of the test's choosing, for sessions the test writes itself.
  acceptToken(token, account = this.settings.user, label = 'test') {
    this.#accessTokens.set(token, { label, account: { ...account } });
  }

  // The service stops accepting every access token so far; refresh tokens still work.
  revokeAccessTokens() {
    this.#accessTokens.clear();
  }

  // The account behind a bearer token, or null.
  accountOf(token) {
    return this.#accessTokens.get(token)?.account ?? null;
  }

  labelOf(token) {
    return this.#accessTokens.get(token)?.label ?? null;
  }
}

// The token of an Authorization header of the form "Bearer <token>", or null. The scheme is
// case-insensitive (RFC 7235); exactly one blank separates it from the token.
export function bearerToken(req) {
  const values = req.headersDistinct?.authorization ?? [];
  if (values.length !== 1) return null;
  const match = /^Bearer ([^\s]+)$/i.exec(values[0]);
  return match ? match[1] : null;
}
