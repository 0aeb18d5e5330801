// The control interface through which a test sets switches and settings, seeds the services'
// state and reads the request log. Plain JSON over HTTP on its own port.
import { emptyAnswer, jsonAnswer } from './answers.mjs';

function readJson(body) {
  const text = body.toString('utf8');
  return text === '' ? undefined : JSON.parse(text);
}

// Answers one control request against `fakes` (see services.mjs).
export function controlRequest(fakes, req, body) {
  const { pathname } = new URL(req.url, 'http://control');
  const parts = pathname.split('/').filter(Boolean).map(decodeURIComponent);
  const route = `${req.method} /${parts[0] ?? ''}${parts.length > 1 ? '/*' : ''}`;
  try {
    const input = readJson(body);
    switch (route) {
      case 'GET /log':
        return jsonAnswer(200, fakes.log.entries());
      case 'DELETE /log':
        fakes.log.clear();
        return emptyAnswer(204);
      case 'GET /switches':
        return jsonAnswer(200, fakes.switches.pending());
      case 'PUT /switches/*':
        fakes.switches.set(parts[1], input);
        return emptyAnswer(204);
      case 'DELETE /switches':
      case 'DELETE /switches/*':
        fakes.switches.clear(parts[1]);
        return emptyAnswer(204);
      case 'POST /release/*': {
        const released = fakes.holds.release(parts[1]);
        if (released === 0) return jsonAnswer(409, { error: `no answer is held at ${parts[1]}` });
        return jsonAnswer(200, { released });
      }
      case 'GET /settings':
        return jsonAnswer(200, fakes.grants.settings);
      case 'PUT /settings':
        fakes.grants.updateSettings(input);
        return jsonAnswer(200, fakes.grants.settings);
      case 'POST /tokens': {
        if (typeof input?.token !== 'string' || input.token === '') {
          throw new Error('"token" is a non-empty string');
        }
        const user = fakes.grants.settings.user;
        const account = { ...user, ...(input.sub !== undefined ? { sub: input.sub } : {}) };
        if (input.name !== undefined) account.name = input.name;
        fakes.grants.acceptToken(input.token, account, input.label ?? 'test');
        return emptyAnswer(204);
      }
      case 'DELETE /tokens':
        fakes.grants.revokeAccessTokens();
        return emptyAnswer(204);
      case 'GET /vaults':
        return jsonAnswer(200, fakes.vaults.all());
      case 'PUT /vaults/*':
        fakes.vaults.put(parts[1], input ?? {});
        return emptyAnswer(204);
      case 'DELETE /vaults':
        fakes.vaults.clear();
        return emptyAnswer(204);
      case 'POST /reset':
        fakes.reset();
        return emptyAnswer(204);
      default:
        return jsonAnswer(404, { error: `no control route ${route}` });
    }
  } catch (error) {
    return jsonAnswer(400, { error: error.message });
  }
}
