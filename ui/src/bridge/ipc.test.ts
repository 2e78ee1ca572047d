import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  HOST_UNAVAILABLE,
  HostError,
  invoke,
  invokeBytes,
  listen,
  onCloseRequested,
  type CloseRequestEvent,
} from './ipc';

function stubHost(postMessage: (message: PvHostMessage) => Promise<unknown>) {
  const spy = vi.fn(postMessage);
  vi.stubGlobal('webkit', { messageHandlers: { pv: { postMessage: spy } } });
  return spy;
}

const host = () => {
  if (!window.__pvHost) throw new Error('ipc did not install window.__pvHost');
  return window.__pvHost;
};

describe('invoke', () => {
  it('posts the command with its arguments and resolves with the result', async () => {
    const post = stubHost(async () => ({ id: 7, size: 42 }));
    await expect(invoke('blob_read_path', { path: '/a.pdf' })).resolves.toEqual({
      id: 7,
      size: 42,
    });
    expect(post).toHaveBeenCalledWith({ cmd: 'blob_read_path', args: { path: '/a.pdf' } });
  });

  it.each([
    ['a string', 'The file “a.pdf” could not be read.'],
    ['an Error', new Error('The file “a.pdf” could not be read.')],
    ['an Error-like object', { name: 'HostError', message: 'The file “a.pdf” could not be read.' }],
  ])('turns a rejection with %s into an Error carrying the host sentence', async (_, reason) => {
    stubHost(() => Promise.reject(reason));
    const error = await invoke('read_file').catch((e: unknown) => e);
    expect(error).toBeInstanceOf(Error);
    expect((error as Error).message).toBe('The file “a.pdf” could not be read.');
  });

  it.each([
    ['with its kind', { kind: 'password-needed', message: 'no password given' }],
    ['without a kind', { kind: undefined, message: 'The file “a.pdf” could not be read.' }],
  ])('reads a structured refusal %s', async (_, refusal) => {
    stubHost(() => Promise.reject(new Error(JSON.stringify(refusal))));
    const error = await invoke('renderer_open').catch((e: unknown) => e);
    expect(error).toBeInstanceOf(HostError);
    expect(error).toMatchObject({ message: refusal.message, kind: refusal.kind });
  });

  it('rejects with a plain sentence when there is no host', async () => {
    vi.stubGlobal('webkit', undefined);
    await expect(invoke('app_version')).rejects.toThrow(new Error(HOST_UNAVAILABLE));
  });
});

describe('invokeBytes', () => {
  it('posts the body to the ipc scheme and returns the bytes', async () => {
    const fetchSpy = vi.fn(async () => new Response(new Uint8Array([1, 2, 3])));
    vi.stubGlobal('fetch', fetchSpy);
    const body = new Uint8Array([9]);
    const bytes = await invokeBytes('write_file', { path: '/tmp/a b.pdf' }, body);
    expect([...new Uint8Array(bytes)]).toEqual([1, 2, 3]);
    expect(fetchSpy).toHaveBeenCalledWith(
      'ipc://localhost/write_file?args=' + encodeURIComponent('{"path":"/tmp/a b.pdf"}'),
      { method: 'POST', body },
    );
  });

  it('throws the structured refusal of a failed command', async () => {
    const refusal = { kind: 'cancelled', message: 'the request was withdrawn' };
    vi.stubGlobal('fetch', async () => new Response(JSON.stringify(refusal), { status: 400 }));
    const error = await invokeBytes('renderer_render').catch((e: unknown) => e);
    expect(error).toBeInstanceOf(HostError);
    expect(error).toMatchObject(refusal);
  });

  it('throws the response text of a failed command', async () => {
    vi.stubGlobal('fetch', async () => new Response('The disk is full.', { status: 500 }));
    await expect(invokeBytes('write_file', { path: '/x.pdf' })).rejects.toThrow(
      new Error('The disk is full.'),
    );
  });
});

describe('host events', () => {
  it('delivers to current subscribers only, even when one of them throws', () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const seen: string[] = [];
    const stopFirst = listen<string>('open-file', () => {
      throw new Error('broken subscriber');
    });
    const stopSecond = listen<string>('open-file', (path) => seen.push(path));
    host().emit('open-file', '/a.pdf');
    stopSecond();
    host().emit('open-file', '/b.pdf');
    stopFirst();
    expect(seen).toEqual(['/a.pdf']);
  });
});

describe('close requests', () => {
  const cleanups: (() => void)[] = [];
  afterEach(() => cleanups.splice(0).forEach((stop) => stop()));

  const allow = () => {};
  const refuse = (e: CloseRequestEvent) => e.preventDefault();

  it.each([
    { case: 'no handler', handlers: [], dropLast: false, destroyed: true },
    { case: 'a handler that lets it close', handlers: [allow], dropLast: false, destroyed: true },
    {
      case: 'a handler that refuses',
      handlers: [allow, refuse],
      dropLast: false,
      destroyed: false,
    },
    {
      case: 'a refusing handler since removed',
      handlers: [refuse],
      dropLast: true,
      destroyed: true,
    },
  ])('with $case the window is destroyed: $destroyed', ({ handlers, dropLast, destroyed }) => {
    const post = stubHost(async () => null);
    for (const handler of handlers) cleanups.push(onCloseRequested(handler));
    if (dropLast) cleanups.pop()?.();

    expect(host().closeRequested()).toBe(true);

    const destroyCalls = post.mock.calls.filter(([m]) => m.cmd === 'window_destroy');
    expect(destroyCalls).toHaveLength(destroyed ? 1 : 0);
  });

  it('runs the handlers in order before answering', () => {
    stubHost(async () => null);
    const order: number[] = [];
    cleanups.push(onCloseRequested(() => order.push(1)));
    cleanups.push(onCloseRequested(() => order.push(2)));
    host().closeRequested();
    expect(order).toEqual([1, 2]);
  });
});
