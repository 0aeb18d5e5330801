import { describe, expect, it, vi } from 'vitest';
import { Channel, createInvoke, deliverChannelMessage, type BridgeHost } from './bridge';

function nativeHost(postMessage: (text: string) => Promise<unknown>): BridgeHost {
  return {
    webkit: { messageHandlers: { ipc: { postMessage } } },
    location: { hash: '#token=unused' },
    fetch: vi.fn(() => Promise.reject(new Error('fetch must not be used'))),
  };
}

function httpHost(status: number, body: string, hash = '#token=s3cr3t'): BridgeHost & {
  fetch: ReturnType<typeof vi.fn>;
} {
  return {
    location: { hash },
    fetch: vi.fn(async () => new Response(body, { status })),
  };
}

describe('native mode', () => {
  it('posts one JSON text with the command and its arguments and parses the answer', async () => {
    const postMessage = vi.fn(async (_text: string) => '[{"id":"a"}]');
    const invoke = createInvoke(nativeHost(postMessage));

    await expect(invoke('list_items', { x: 1 })).resolves.toEqual([{ id: 'a' }]);
    expect(postMessage).toHaveBeenCalledTimes(1);
    expect(JSON.parse(postMessage.mock.calls[0][0])).toEqual({ cmd: 'list_items', payload: { x: 1 } });
  });

  it('sends an empty object when a command takes no arguments', async () => {
    const postMessage = vi.fn(async (_text: string) => 'true');
    await createInvoke(nativeHost(postMessage))('is_unlocked');
    expect(postMessage.mock.calls[0][0]).toBe('{"cmd":"is_unlocked","payload":{}}');
  });

  it.each([
    ['null', null],
    ['false', false],
    ['"a \\"quoted\\" id"', 'a "quoted" id'],
  ])('parses the answer %s', async (text, value) => {
    await expect(createInvoke(nativeHost(async () => text))('x')).resolves.toEqual(value);
  });

  it('rejects an answer that is not JSON instead of passing it on', async () => {
    const invoke = createInvoke(nativeHost(async () => '<!doctype html>'));
    await expect(invoke('is_unlocked')).rejects.toBe('invalid answer for command is_unlocked');
  });

  it.each([
    ['an Error whose message is the JSON text', new Error('"Vault ist gesperrt."')],
    ['the JSON text itself', '"Vault ist gesperrt."'],
    ['a DOMException', new DOMException('"Vault ist gesperrt."', 'UnknownError')],
  ])('rejects with the parsed rejection value when WebKit rejects with %s', async (_, rejection) => {
    const invoke = createInvoke(nativeHost(() => Promise.reject(rejection)));
    await expect(invoke('get_item', { id: 'x' })).rejects.toBe('Vault ist gesperrt.');
  });

  it('passes a rejection that is not JSON on as its text', async () => {
    const invoke = createInvoke(nativeHost(() => Promise.reject(new Error('not allowed'))));
    await expect(invoke('plugin:window|set_title')).rejects.toBe('not allowed');
  });

  it('writes a channel among the arguments as its reference', async () => {
    const postMessage = vi.fn(async (_text: string) => 'null');
    const channel = new Channel();
    await createInvoke(nativeHost(postMessage))('plugin:updater|download_and_install', {
      onEvent: channel,
      rid: 7,
    });
    expect(JSON.parse(postMessage.mock.calls[0][0]).payload).toEqual({
      onEvent: `__CHANNEL__:${channel.id}`,
      rid: 7,
    });
    channel.close();
  });
});

describe('devhost mode', () => {
  it('posts the arguments to /invoke/<name> with the token from the address', async () => {
    const host = httpHost(200, '"abc"');
    await expect(createInvoke(host)('generate_password', { length: 20 })).resolves.toBe('abc');

    const [url, init] = host.fetch.mock.calls[0];
    expect(url).toBe('/invoke/generate_password');
    expect(init.method).toBe('POST');
    expect(init.headers).toEqual({ Authorization: 'Bearer s3cr3t' });
    expect(JSON.parse(init.body)).toEqual({ length: 20 });
  });

  it('percent-encodes the command name so that any name arrives as sent', async () => {
    const host = httpHost(200, 'null');
    await createInvoke(host)('plugin:updater|check');
    await createInvoke(host)('Vault Exists/..');
    expect(host.fetch.mock.calls[0][0]).toBe('/invoke/plugin%3Aupdater%7Ccheck');
    expect(host.fetch.mock.calls[1][0]).toBe('/invoke/Vault%20Exists%2F..');
  });

  it('rejects a 200 answer that is not JSON, such as a page shell served in its place', async () => {
    const host = httpHost(200, '<!doctype html><html lang="de"></html>');
    await expect(createInvoke(host)('is_unlocked')).rejects.toBe(
      'invalid answer for command is_unlocked',
    );
  });

  it('rejects with the parsed body of a 400 answer', async () => {
    const host = httpHost(400, '"Command nope not found"');
    await expect(createInvoke(host)('nope')).rejects.toBe('Command nope not found');
  });

  it('rejects with the status for any other answer', async () => {
    await expect(createInvoke(httpHost(401, 'unauthorized'))('x')).rejects.toBe(
      'HTTP 401: unauthorized',
    );
    await expect(createInvoke(httpHost(500, ''))('x')).rejects.toBe('HTTP 500');
  });

  it('rejects with the text of a failed request', async () => {
    const host: BridgeHost = {
      location: { hash: '' },
      fetch: () => Promise.reject(new TypeError('Failed to fetch')),
    };
    await expect(createInvoke(host)('x')).rejects.toBe('Failed to fetch');
  });

  it('uses the message handler as soon as it appears', async () => {
    const host = httpHost(200, '1');
    const invoke = createInvoke(host);
    await invoke('a');
    host.webkit = { messageHandlers: { ipc: { postMessage: async () => '2' } } };
    await expect(invoke('b')).resolves.toBe(2);
    expect(host.fetch).toHaveBeenCalledTimes(1);
  });
});

describe('channels', () => {
  it('delivers messages to their own open channel only', () => {
    const first = vi.fn();
    const second = vi.fn();
    const a = new Channel(first);
    const b = new Channel(second);
    expect(a.id).not.toBe(b.id);

    deliverChannelMessage(a.id, { event: 'Started' });
    deliverChannelMessage(b.id, { event: 'Finished' });
    a.close();
    deliverChannelMessage(a.id, { event: 'Progress' });

    expect(first.mock.calls).toEqual([[{ event: 'Started' }]]);
    expect(second.mock.calls).toEqual([[{ event: 'Finished' }]]);
    b.close();
  });

  it('is reachable by the native side through the window', () => {
    const seen = vi.fn();
    const channel = new Channel(seen);
    (globalThis as unknown as { __QH_CHANNEL__: (id: number, m: unknown) => void }).__QH_CHANNEL__(
      channel.id,
      'hello',
    );
    expect(seen).toHaveBeenCalledWith('hello');
    channel.close();
  });
});

describe('channels over devhost', () => {
  it('delivers every message sent during the call before the call resolves', async () => {
    const seen: unknown[] = [];
    const channel = new Channel((message) => seen.push(message));
    let finishCall: (response: Response) => void = () => {};
    // The server has two messages during the call and a last one that only a poll after the
    // call's answer can pick up.
    const batches = [[{ event: 'Started' }, { event: 'Progress' }], [], [{ event: 'Finished' }]];
    const fetch = vi.fn(async (url: string, init: RequestInit) => {
      expect((init.headers as Record<string, string>).Authorization).toBe('Bearer s3cr3t');
      if (url.startsWith('/invoke/')) {
        return new Promise<Response>((resolve) => (finishCall = resolve));
      }
      expect(url).toBe('/channel/' + channel.id);
      const batch = batches.shift() ?? [];
      if (batches.length === 1) finishCall(new Response('null', { status: 200 }));
      return new Response(JSON.stringify(batch), { status: 200 });
    });
    const invoke = createInvoke({ location: { hash: '#token=s3cr3t' }, fetch } as BridgeHost);

    await expect(
      invoke('plugin:updater|download_and_install', { onEvent: channel, rid: 1 }),
    ).resolves.toBeNull();
    expect(seen).toEqual([{ event: 'Started' }, { event: 'Progress' }, { event: 'Finished' }]);
    channel.close();
  });

  it('still rejects with the call rejection when the call fails', async () => {
    const channel = new Channel();
    const fetch = vi.fn(async (url: string) =>
      url.startsWith('/invoke/')
        ? new Response('"the update server answered 404 Not Found"', { status: 400 })
        : new Response('[]', { status: 200 }),
    );
    const invoke = createInvoke({ location: { hash: '#token=t' }, fetch } as BridgeHost);
    await expect(invoke('plugin:updater|download', { onEvent: channel, rid: 1 })).rejects.toBe(
      'the update server answered 404 Not Found',
    );
    channel.close();
  });
});

describe('first answers asked by the start-up script', () => {
  const message = '{"cmd":"is_unlocked","payload":{}}';
  const withFirstAnswer = (host: BridgeHost, reply: Promise<unknown>) => ({
    ...host,
    __QH_FIRST_ANSWERS__: new Map([[message, reply]]),
  });

  it('answer the first call with the same message once, parsed as any answer', async () => {
    const postMessage = vi.fn(async (_text: string) => 'false');
    const invoke = createInvoke(withFirstAnswer(nativeHost(postMessage), Promise.resolve('true')));

    await expect(invoke('is_unlocked')).resolves.toBe(true);
    expect(postMessage).not.toHaveBeenCalled();
    await expect(invoke('is_unlocked')).resolves.toBe(false);
    expect(postMessage).toHaveBeenCalledTimes(1);
  });

  it('serve no call with another message', async () => {
    const postMessage = vi.fn(async (_text: string) => 'null');
    const host = withFirstAnswer(nativeHost(postMessage), Promise.resolve('true'));

    await expect(createInvoke(host)('is_unlocked', { x: 1 })).resolves.toBeNull();
    expect(postMessage).toHaveBeenCalledTimes(1);
    expect(host.__QH_FIRST_ANSWERS__.has(message)).toBe(true);
  });

  it('reject as the call itself would', async () => {
    const rejection = Promise.reject(new Error('"Zugriff verweigert"'));
    rejection.catch(() => {});
    const invoke = createInvoke(withFirstAnswer(nativeHost(async () => 'true'), rejection));
    await expect(invoke('is_unlocked')).rejects.toBe('Zugriff verweigert');
  });
});
