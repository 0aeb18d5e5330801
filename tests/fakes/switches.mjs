// Failure switches: per endpoint, a queue of faults that the next requests meet in order. A
// fault with `times` applies to that many requests and is then used up; one without applies to
// every request from then on, so anything queued behind it is never reached.

export const ENDPOINTS = ['authorize', 'token', 'userinfo', 'meta', 'blob_get', 'blob_put'];

const FIELDS = {
  times: 'count',
  handle: 'boolean',
  status: 'status',
  body: 'string',
  json: 'any',
  content_type: 'string',
  headers: 'headers',
  hold: 'boolean',
  delay_ms: 'count',
  drip_ms: 'count',
  drip_bytes: 'positive',
  redirect: 'string',
  huge_bytes: 'positive',
  endless: 'boolean',
  close: ['at_once', 'mid_body'],
  error_redirect: 'string',
  merge: 'object',
  omit: 'names',
};

// The fields that make the fault answer in place of the service.
const OWN_ANSWER = ['status', 'body', 'json', 'redirect', 'huge_bytes', 'endless', 'error_redirect'];

// Throws an Error naming the first thing wrong with `fault`, so that a typing slip in a test
// fails loudly instead of switching nothing.
export function checkFault(fault) {
  if (fault === null || typeof fault !== 'object' || Array.isArray(fault)) {
    throw new Error('a fault is a JSON object');
  }
  for (const [name, value] of Object.entries(fault)) {
    const kind = FIELDS[name];
    if (kind === undefined) throw new Error(`unknown fault field "${name}"`);
    const ok = Array.isArray(kind)
      ? kind.includes(value)
      : kind === 'any' ||
        (kind === 'count' && Number.isSafeInteger(value) && value >= 0) ||
        (kind === 'positive' && Number.isSafeInteger(value) && value > 0) ||
        (kind === 'status' && Number.isInteger(value) && value >= 100 && value <= 999) ||
        (kind === 'boolean' && typeof value === 'boolean') ||
        (kind === 'string' && typeof value === 'string') ||
        (kind === 'object' && value !== null && typeof value === 'object' && !Array.isArray(value)) ||
        (kind === 'names' && Array.isArray(value) && value.every((v) => typeof v === 'string')) ||
        (kind === 'headers' &&
          value !== null &&
          typeof value === 'object' &&
          Object.values(value).every((v) => typeof v === 'string'));
    if (!ok) throw new Error(`fault field "${name}" has an unusable value`);
  }
  if ('body' in fault && 'json' in fault) throw new Error('a fault gives "body" or "json", not both');
  if (fault.times === 0) throw new Error('"times" must be at least 1');
  if (('merge' in fault || 'omit' in fault) && ('body' in fault || 'json' in fault)) {
    throw new Error('"merge" and "omit" change the service\'s own answer, not "body" or "json"');
  }
}

// Whether the service handles the request as usual before the fault shapes the answer.
export function faultLetsServiceHandle(fault) {
  if (fault.handle) return true;
  return fault.close !== 'at_once' && !OWN_ANSWER.some((name) => name in fault);
}

export class Switches {
  #queues = new Map();

  // Replaces the queue of `endpoint` with `faults` (one fault or an array of them).
  set(endpoint, faults) {
    if (!ENDPOINTS.includes(endpoint)) throw new Error(`unknown endpoint "${endpoint}"`);
    const list = Array.isArray(faults) ? faults : [faults];
    list.forEach(checkFault);
    if (endpoint !== 'authorize' && list.some((fault) => 'error_redirect' in fault)) {
      throw new Error('"error_redirect" is a fault of the authorize endpoint only');
    }
    this.#queues.set(
      endpoint,
      list.map((fault) => ({ fault, left: fault.times ?? Infinity })),
    );
  }

  clear(endpoint) {
    if (endpoint === undefined) this.#queues.clear();
    else this.#queues.delete(endpoint);
  }

  // The fault that the present request to `endpoint` meets, or null; uses up one of its times.
  take(endpoint) {
    const queue = this.#queues.get(endpoint);
    if (!queue || queue.length === 0) return null;
    const head = queue[0];
    head.left -= 1;
    if (head.left <= 0) queue.shift();
    return head.fault;
  }

  // What is still queued, for a test that wants to see its faults used up.
  pending() {
    const out = {};
    for (const [endpoint, queue] of this.#queues) {
      if (queue.length > 0) {
        out[endpoint] = queue.map(({ fault, left }) => ({
          ...fault,
          ...(left === Infinity ? {} : { times: left }),
        }));
      }
    }
    return out;
  }
}
