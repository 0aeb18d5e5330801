// What the program sent: every request to the account and vault services, in arrival order,
// with its headers as they came (order and spelling kept) and the bearer token masked.

let nextConnection = 1;
const connectionIds = new WeakMap();

// A number per TCP connection, so that a test can see whether two requests shared one.
export function connectionId(socket) {
  let id = connectionIds.get(socket);
  if (id === undefined) {
    id = nextConnection++;
    connectionIds.set(socket, id);
  }
  return id;
}

// "Bearer at3.Xy…" becomes "Bearer [at3]": the token's label when the service knows the
// token, otherwise its length, so that a log shown in a failing test gives no token away.
export function maskAuthorization(value, labelOf) {
  const match = /^(\S*\s+)(.*)$/s.exec(value);
  if (!match) return `[${value.length} bytes]`;
  const label = labelOf(match[2]);
  return match[1] + (label ? `[${label}]` : `[unknown token, ${Buffer.byteLength(match[2])} bytes]`);
}

export class RequestLog {
  #entries = [];

  record({ service, endpoint, req, body, labelOf }) {
    const headers = [];
    for (let i = 0; i < req.rawHeaders.length; i += 2) {
      const name = req.rawHeaders[i];
      const value = req.rawHeaders[i + 1];
      headers.push([name, name.toLowerCase() === 'authorization' ? maskAuthorization(value, labelOf) : value]);
    }
    const entry = {
      service,
      endpoint,
      method: req.method,
      target: req.url,
      http_version: req.httpVersion,
      headers,
      body: body.toString('utf8'),
      connection: connectionId(req.socket),
      // Milliseconds since the fakes' process started, for tests that look at pacing.
      at_ms: performance.now(),
      status: null,
    };
    this.#entries.push(entry);
    return entry;
  }

  entries() {
    return this.#entries;
  }

  clear() {
    this.#entries = [];
  }
}
