// Answers of the fake services and the one place that writes them to the wire, where a fault
// can hold them back, replace them, drip them or cut the connection.

export function jsonAnswer(status, value, headers = {}) {
  return {
    status,
    headers: { 'Content-Type': 'application/json', ...headers },
    body: JSON.stringify(value),
  };
}

export function textAnswer(status, body) {
  return { status, headers: { 'Content-Type': 'text/plain; charset=utf-8' }, body };
}

export function redirectAnswer(location, status = 302) {
  return { status, headers: { Location: location }, body: '' };
}

export function emptyAnswer(status) {
  return { status, headers: {}, body: '' };
}

// Resolves after `ms`, or as soon as the client goes away; says which of the two came first.
function waitUnlessClosed(res, ms) {
  return new Promise((resolve) => {
    if (res.destroyed || res.socket?.destroyed) return resolve(false);
    const timer = setTimeout(() => {
      res.off('close', onClose);
      resolve(true);
    }, ms);
    const onClose = () => {
      clearTimeout(timer);
      resolve(false);
    };
    res.once('close', onClose);
  });
}

// Writes `chunk` and waits until the socket has taken it, or the client went away.
function writeAndDrain(res, chunk) {
  return new Promise((resolve) => {
    if (res.destroyed) return resolve(false);
    if (res.write(chunk)) return resolve(true);
    const done = (ok) => {
      res.off('drain', onDrain);
      res.off('close', onClose);
      resolve(ok);
    };
    const onDrain = () => done(true);
    const onClose = () => done(false);
    res.once('drain', onDrain);
    res.once('close', onClose);
  });
}

// A body that is valid JSON when read to its end, `size` bytes long, made as it is sent.
async function sendHugeBody(res, size) {
  const head = '{"blob":"';
  const tail = '","revision":1}';
  const filler = size - head.length - tail.length;
  if (filler < 0) return writeAndDrain(res, 'x'.repeat(size)).then(() => res.end());
  const block = 'A'.repeat(64 * 1024);
  if (!(await writeAndDrain(res, head))) return;
  for (let left = filler; left > 0; left -= block.length) {
    if (!(await writeAndDrain(res, left >= block.length ? block : block.slice(0, left)))) return;
  }
  res.end(tail);
}

async function sendEndlessBody(res) {
  const block = 'A'.repeat(64 * 1024);
  if (!(await writeAndDrain(res, '{"blob":"'))) return;
  while (await writeAndDrain(res, block)) {
    // Goes on until the client gives up.
  }
}

async function sendDripping(res, body, everyMs, bytes) {
  const raw = Buffer.from(body);
  for (let at = 0; at < raw.length; at += bytes) {
    if (at > 0 && !(await waitUnlessClosed(res, everyMs))) return;
    if (!(await writeAndDrain(res, raw.subarray(at, at + bytes)))) return;
  }
  res.end();
}

// The service's JSON object answer with members set (`merge`) or left out (`omit`), so that a
// test can spoil one member of a reply whose tokens or revision stay real.
function reshaped(body, fault) {
  let object;
  try {
    object = JSON.parse(body);
  } catch {
    object = null;
  }
  if (object === null || typeof object !== 'object' || Array.isArray(object)) object = {};
  for (const name of fault.omit ?? []) delete object[name];
  return { ...object, ...(fault.merge ?? {}) };
}

// The answer a fault gives in place of the service (or on top of its answer with `handle`).
export function faultAnswer(fault, request, serviceAnswer) {
  const base = serviceAnswer ?? emptyAnswer(200);
  if (fault.redirect !== undefined) {
    let location = fault.redirect;
    if (location === 'loop') {
      const url = new URL(request.url, 'http://fake');
      const hop = Number(url.searchParams.get('loop') ?? '0') + 1;
      location = `${url.pathname}?loop=${hop}`;
    }
    return redirectAnswer(location, fault.status ?? 302);
  }
  if (fault.huge_bytes !== undefined || fault.endless) {
    return { status: fault.status ?? 200, headers: { 'Content-Type': 'application/json' }, body: '' };
  }
  const answer = { status: base.status, headers: { ...base.headers }, body: base.body };
  if ('status' in fault) answer.status = fault.status;
  if ('merge' in fault || 'omit' in fault) {
    answer.body = JSON.stringify(reshaped(base.body, fault));
    return answer;
  }
  if ('json' in fault) {
    answer.body = JSON.stringify(fault.json);
    answer.headers['Content-Type'] = 'application/json';
  } else if ('body' in fault) {
    answer.body = fault.body;
    if (fault.body !== '') answer.headers['Content-Type'] = 'application/json';
    else delete answer.headers['Content-Type'];
  } else if (!fault.handle && 'status' in fault) {
    // A bare status: no body at all.
    answer.body = '';
    answer.headers = {};
  }
  return answer;
}

// Sends `answer` as `fault` (or null) says. `fault.delay_ms` holds back everything, the head too.
export async function deliver(res, answer, fault) {
  res.on('error', () => {});
  if (fault?.delay_ms && !(await waitUnlessClosed(res, fault.delay_ms))) return;
  if (fault?.close === 'at_once') {
    res.socket?.destroy();
    return;
  }
  const headers = { ...answer.headers, ...(fault?.headers ?? {}) };
  if (fault?.content_type !== undefined) headers['Content-Type'] = fault.content_type;
  const streamed = fault?.huge_bytes !== undefined || fault?.endless;
  if (!fault?.endless) {
    const length = fault?.huge_bytes ?? Buffer.byteLength(answer.body);
    headers['Content-Length'] = String(length);
  }
  res.writeHead(answer.status, headers);
  if (fault?.close === 'mid_body') {
    const raw = Buffer.from(answer.body);
    res.write(raw.subarray(0, Math.floor(raw.length / 2)));
    // Flushes the head and the half before the cut.
    await new Promise((resolve) => res.socket?.write('', resolve) ?? resolve());
    res.socket?.destroy();
    return;
  }
  if (streamed) {
    if (fault.endless) await sendEndlessBody(res);
    else await sendHugeBody(res, fault.huge_bytes);
    return;
  }
  if (fault?.drip_ms !== undefined) {
    await sendDripping(res, answer.body, fault.drip_ms, fault.drip_bytes ?? 1);
    return;
  }
  res.end(answer.body);
}
