// The account service: the authorization endpoint that a browser visits, the token endpoint
// (authorization code with PKCE S256, refresh) and userinfo, for a public native client.
import { isWellFormedChallenge, bearerToken } from './grants.mjs';
import { emptyAnswer, jsonAnswer, redirectAnswer, textAnswer } from './answers.mjs';

// The parameters of a query or form; null when one of them is given twice, which OAuth forbids.
function singleParameters(params) {
  const seen = new Map();
  for (const [name, value] of params) {
    if (seen.has(name)) return null;
    seen.set(name, value);
  }
  return seen;
}

function withQuery(uri, params) {
  const url = new URL(uri);
  for (const [name, value] of Object.entries(params)) url.searchParams.append(name, value);
  return url.href;
}

function tokenError(error, status = 400) {
  return jsonAnswer(status, { error }, { 'Cache-Control': 'no-store' });
}

// `errorRedirect` is the error code of an error redirect the test asked for, or undefined.
export function authorize(grants, req, errorRedirect) {
  if (req.method !== 'GET') return emptyAnswer(405);
  const { settings } = grants;
  const query = singleParameters(new URL(req.url, 'http://fake').searchParams);
  // Without a trusted client and redirect URI there is nowhere safe to send the browser.
  if (query === null) return textAnswer(400, 'a parameter is given twice');
  if (query.get('client_id') !== settings.client_id) return textAnswer(400, 'unknown client_id');
  if (query.get('redirect_uri') !== settings.redirect_uri) {
    return textAnswer(400, 'redirect_uri is not registered for this client');
  }
  const state = query.get('state');
  const fail = (error) =>
    redirectAnswer(withQuery(settings.redirect_uri, { error, ...(state ? { state } : {}) }));
  if (errorRedirect !== undefined) return fail(errorRedirect);
  if (query.get('response_type') !== 'code') return fail('unsupported_response_type');
  if (query.get('scope') !== settings.scope) return fail('invalid_scope');
  if (!state) return fail('invalid_request');
  if (query.get('code_challenge_method') !== 'S256') return fail('invalid_request');
  const challenge = query.get('code_challenge') ?? '';
  if (!isWellFormedChallenge(challenge)) return fail('invalid_request');
  const code = grants.issueCode({
    clientId: settings.client_id,
    redirectUri: settings.redirect_uri,
    challenge,
  });
  return redirectAnswer(withQuery(settings.redirect_uri, { code, state }));
}

export function token(grants, req, body) {
  if (req.method !== 'POST') return emptyAnswer(405);
  // A public client proves nothing with a header; one that sends credentials is confused.
  if (req.headers.authorization !== undefined) return tokenError('invalid_client', 401);
  const type = (req.headers['content-type'] ?? '').split(';')[0].trim().toLowerCase();
  if (type !== 'application/x-www-form-urlencoded') return tokenError('invalid_request');
  const form = singleParameters(new URLSearchParams(body.toString('utf8')));
  if (form === null) return tokenError('invalid_request');
  const clientId = form.get('client_id');
  if (clientId !== grants.settings.client_id) return tokenError('invalid_client', 401);
  let outcome;
  switch (form.get('grant_type')) {
    case 'authorization_code':
      if (!form.get('code') || !form.has('redirect_uri') || !form.has('code_verifier')) {
        return tokenError('invalid_request');
      }
      outcome = grants.redeemCode({
        code: form.get('code'),
        clientId,
        redirectUri: form.get('redirect_uri'),
        verifier: form.get('code_verifier'),
      });
      break;
    case 'refresh_token':
      if (!form.get('refresh_token')) return tokenError('invalid_request');
      outcome = grants.refresh({ refreshToken: form.get('refresh_token'), clientId });
      break;
    case undefined:
      return tokenError('invalid_request');
    default:
      return tokenError('unsupported_grant_type');
  }
  if (outcome.error) return tokenError(outcome.error);
  return jsonAnswer(200, outcome.reply, { 'Cache-Control': 'no-store', Pragma: 'no-cache' });
}

export function userinfo(grants, req) {
  if (req.method !== 'GET') return emptyAnswer(405);
  const account = grants.accountOf(bearerToken(req));
  if (!account) {
    return jsonAnswer(401, { error: 'invalid_token' }, { 'WWW-Authenticate': 'Bearer error="invalid_token"' });
  }
  return jsonAnswer(200, account);
}

export const ACCOUNT_ROUTES = {
  '/authorize': 'authorize',
  '/oauth/token': 'token',
  '/userinfo': 'userinfo',
};
