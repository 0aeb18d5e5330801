// The script side of the command bridge. In the desktop window the page posts each call to the
// WebKit message handler "ipc" and gets a promise for the answer; served by devhost (a page on
// http://127.0.0.1 with #token=T in its address) it posts the call over HTTP instead.
//
// Either way a call resolves with the command's JSON answer, parsed, or rejects with the
// command's rejection value, parsed: for the application's commands the message string that the
// page shows unchanged.

interface MessageHandler {
  postMessage(text: string): Promise<unknown>;
}

// What the bridge needs of the page's window; tests hand in fakes.
export interface BridgeHost {
  webkit?: { messageHandlers?: { ipc?: MessageHandler } };
  location: { hash: string };
  fetch: typeof fetch;
  // Replies to the page's first calls, posted by the start-up script of index.html while the
  // page's module was still loading, by the message each one posted (see vite-page-shell.ts).
  __QH_FIRST_ANSWERS__?: Map<string, Promise<unknown>>;
}

export type Invoke = <T = unknown>(cmd: string, args?: object) => Promise<T>;

// Parses a rejection text; a text that is not JSON is passed on as it is.
function parseJson(text: string): unknown {
  try {
    return JSON.parse(text);
  } catch {
    return text;
  }
}

// Parses an answer, which is always JSON: anything else did not come from a command (a page
// shell served in its place, say) and must not pass for an answer.
function parseAnswer(cmd: string, text: string): unknown {
  try {
    return JSON.parse(text);
  } catch {
    throw `invalid answer for command ${cmd}`;
  }
}

// The reply already asked for with `message`, taken once: a later call asks anew.
function takeFirstAnswer(host: BridgeHost, message: string): Promise<unknown> | undefined {
  const reply = host.__QH_FIRST_ANSWERS__?.get(message);
  host.__QH_FIRST_ANSWERS__?.delete(message);
  return reply;
}

function nativeInvoke(ipc: MessageHandler, host: BridgeHost): Invoke {
  return async <T>(cmd: string, args: object = {}) => {
    const message = JSON.stringify({ cmd, payload: args });
    let answer: unknown;
    try {
      answer = await (takeFirstAnswer(host, message) ?? ipc.postMessage(message));
    } catch (rejection) {
      // WebKit rejects with an error object (a DOMException) whose message is the rejection's
      // JSON text; a plain text is taken as it is.
      const message = (rejection as { message?: unknown } | null)?.message;
      throw parseJson(typeof message === 'string' ? message : String(rejection));
    }
    return (typeof answer === 'string' ? parseAnswer(cmd, answer) : answer) as T;
  };
}

function tokenFrom(hash: string): string {
  return new URLSearchParams(hash.replace(/^#/, '')).get('token') ?? '';
}

// devhost keeps a channel's messages until the page asks for them: while the call runs, and
// once more after it has settled, so every message arrives before the call's answer.
async function pollChannels(host: BridgeHost, ids: number[], settled: () => boolean) {
  const headers = { Authorization: 'Bearer ' + tokenFrom(host.location.hash) };
  for (let last = false; !last; ) {
    last = settled();
    for (const id of ids) {
      const response = await host.fetch('/channel/' + id, { method: 'POST', headers });
      if (response.status !== 200) return;
      for (const message of (await response.json()) as unknown[]) deliverChannelMessage(id, message);
    }
  }
}

function httpInvoke(host: BridgeHost): Invoke {
  return async <T>(cmd: string, args: object = {}) => {
    const ids = Object.values(args)
      .filter((value): value is Channel => value instanceof Channel)
      .map((channel) => channel.id);
    if (ids.length === 0) return httpCall<T>(host, cmd, args);
    let done = false;
    const call = httpCall<T>(host, cmd, args).finally(() => {
      done = true;
    });
    await Promise.all([call.catch(() => {}), pollChannels(host, ids, () => done).catch(() => {})]);
    return call;
  };
}

async function httpCall<T>(host: BridgeHost, cmd: string, args: object): Promise<T> {
  let response: Response;
  try {
    response = await host.fetch('/invoke/' + encodeURIComponent(cmd), {
      method: 'POST',
      headers: { Authorization: 'Bearer ' + tokenFrom(host.location.hash) },
      body: JSON.stringify(args),
    });
  } catch (failure) {
    throw failure instanceof Error ? failure.message : String(failure);
  }
  const body = await response.text();
  if (response.status === 200) return parseAnswer(cmd, body) as T;
  if (response.status === 400) throw parseJson(body);
  throw `HTTP ${response.status}${body ? ': ' + body : ''}`;
}

// The mode is chosen on every call, so a page that learns its handler late still reaches it.
export function createInvoke(host: BridgeHost): Invoke {
  return <T>(cmd: string, args?: object) => {
    const ipc = host.webkit?.messageHandlers?.ipc;
    return ipc ? nativeInvoke(ipc, host)<T>(cmd, args) : httpInvoke(host)<T>(cmd, args);
  };
}

export const invoke: Invoke = (cmd, args) =>
  createInvoke(globalThis as unknown as BridgeHost)(cmd, args);

// Message channels: a plugin command that reports progress gets a channel among its arguments,
// written as "__CHANNEL__:<id>". The native side delivers each message by calling
// window.__QH_CHANNEL__(id, message); messages for a closed or unknown channel are dropped.
const channels = new Map<number, (message: unknown) => void>();
let nextChannelId = 1;

export class Channel<T = unknown> {
  readonly id: number;
  onmessage: (message: T) => void;

  constructor(onmessage: (message: T) => void = () => {}) {
    this.id = nextChannelId++;
    this.onmessage = onmessage;
    channels.set(this.id, (message) => this.onmessage(message as T));
  }

  close(): void {
    channels.delete(this.id);
  }

  toJSON(): string {
    return `__CHANNEL__:${this.id}`;
  }
}

export function deliverChannelMessage(id: number, message: unknown): void {
  channels.get(id)?.(message);
}

(globalThis as { __QH_CHANNEL__?: typeof deliverChannelMessage }).__QH_CHANNEL__ =
  deliverChannelMessage;

// The lock's hand-over from one page to the next. In the desktop window the native side ends the
// page's web process when the vault is locked and loads the page's address anew, fragment and
// all: what the old page leaves there is what the new one starts with. devhost renews nothing,
// and its page goes to the unlock screen itself.
export interface AddressHost {
  webkit?: BridgeHost['webkit'];
  location: { hash: string; pathname: string; search: string };
  history: { replaceState(data: unknown, unused: string, url: string): void };
}

const KEPT = 'kept';

export function createLockHandOver(host: AddressHost) {
  return {
    // Puts `kept` into the address the new page is loaded from; false when no new page comes.
    leave(kept: string): boolean {
      if (!host.webkit?.messageHandlers?.ipc) return false;
      host.history.replaceState(null, '', '#' + new URLSearchParams({ [KEPT]: kept }).toString());
      return true;
    },
    // What the page before this one left, taken out of the address: a reload afterwards (after a
    // crash of its web process) starts from nothing.
    take(): string | null {
      const fields = new URLSearchParams(host.location.hash.replace(/^#/, ''));
      const kept = fields.get(KEPT);
      if (kept === null) return null;
      fields.delete(KEPT);
      const rest = fields.toString();
      host.history.replaceState(null, '', host.location.pathname + host.location.search + (rest ? '#' + rest : ''));
      return kept;
    },
  };
}

export type LockHandOver = ReturnType<typeof createLockHandOver>;

export const lockHandOver: LockHandOver = createLockHandOver(globalThis as unknown as AddressHost);
