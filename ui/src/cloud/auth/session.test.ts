import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { tokenStore } from '../../bridge/tokenStore';
import { installFakeServer, json, sentJson, WEB_ORIGIN, type FakeServer } from '../testServer';
import type { PkceValues } from './pkce';
import {
  browserSignIn,
  codeFromCallback,
  desktopAuthUrl,
  SIGN_IN_CANCELLED,
  SIGN_IN_TIMED_OUT,
  STATE_MISMATCH,
  startupUser,
  type BrowserSignInHost,
} from './session';

vi.mock('../../bridge/tokenStore', async () => {
  const { memoryTokenStore } = await import('../testServer');
  return { tokenStore: memoryTokenStore() };
});

const tokens = tokenStore as unknown as ReturnType<typeof import('../testServer').memoryTokenStore>;
const keep = async (token: string) => {
  await tokens.set(token);
};
const ANN = { email: 'ann@example.com', name: 'Ann' };
const PKCE: PkceValues = {
  verifier: 'v'.repeat(43),
  challenge: 'c'.repeat(43),
  state: 'st+te/0123456789abcdef',
};

let server: FakeServer;

beforeEach(() => {
  server = installFakeServer();
  tokens.token = null;
});

afterEach(() => {
  vi.useRealTimers();
});

describe('start-up check', () => {
  it('without a token asks nothing', async () => {
    await expect(startupUser(tokens, keep)).resolves.toBeNull();
    expect(server.sent).toEqual([]);
  });

  it('refreshes, then signs in as the account the server names', async () => {
    tokens.token = 'old';
    server.on('POST /auth/desktop/refresh', () => json(200, { token: 'new' }));
    server.on('GET /auth/me', (request) =>
      request.headers.get('Authorization') === 'Bearer new' ? json(200, ANN) : json(401, {}),
    );
    await expect(startupUser(tokens, keep)).resolves.toMatchObject(ANN);
    expect(tokens.token).toBe('new');
  });

  it('keeps the old token when the refresh answer carries none', async () => {
    tokens.token = 'old';
    server.on('POST /auth/desktop/refresh', () => json(200, {}));
    server.on('GET /auth/me', () => json(200, ANN));
    await expect(startupUser(tokens, keep)).resolves.toMatchObject(ANN);
    expect(tokens.token).toBe('old');
  });

  it.each([
    ['refresh', 'POST /auth/desktop/refresh'],
    ['current user', 'GET /auth/me'],
  ])('clears a token that %s refuses with 401', async (_case, refused) => {
    tokens.token = 'stale';
    server.on('POST /auth/desktop/refresh', () => json(200, { token: 'stale' }));
    server.on('GET /auth/me', () => json(200, ANN));
    server.on(refused, () => json(401, { message: 'Expired.' }));
    await expect(startupUser(tokens, keep)).resolves.toBeNull();
    expect(tokens.token).toBeNull();
  });

  it('keeps the token when the server cannot be reached or fails', async () => {
    tokens.token = 'kept';
    server.unreachable = true;
    await expect(startupUser(tokens, keep)).resolves.toBeNull();
    server.unreachable = false;
    server.on('POST /auth/desktop/refresh', () => json(503, {}));
    server.on('GET /auth/me', () => json(500, {}));
    await expect(startupUser(tokens, keep)).resolves.toBeNull();
    expect(tokens.token).toBe('kept');
  });
});

describe('browser sign-in', () => {
  function fakeHost(port = 49152) {
    let handler: ((url: string) => void) | null = null;
    const host = {
      startBrowserLoopback: vi.fn(async () => port),
      onBrowserCallback: vi.fn((listener: (url: string) => void) => {
        handler = listener;
        return () => {
          handler = null;
        };
      }),
      openExternalUrl: vi.fn(async () => {}),
      webOrigin: async () => WEB_ORIGIN,
      callback: (url: string) => handler?.(url),
      listening: () => handler !== null,
    } satisfies BrowserSignInHost & Record<string, unknown>;
    return host;
  }

  it('opens the sign-in page with port, state and challenge, then exchanges the code', async () => {
    const host = fakeHost();
    server.on('POST /auth/desktop/exchange', () => json(200, { token: 'tok', user: ANN }));
    const flow = browserSignIn(host, keep, { pkce: async () => PKCE });
    await vi.waitFor(() => expect(host.openExternalUrl).toHaveBeenCalled());
    expect(host.openExternalUrl).toHaveBeenCalledWith(
      `${WEB_ORIGIN}/desktop-auth?port=49152&state=st%2Bte%2F0123456789abcdef&code_challenge=${PKCE.challenge}`,
    );
    host.callback(`http://127.0.0.1:49152/?code=abc&state=${encodeURIComponent(PKCE.state)}#x`);
    await expect(flow).resolves.toMatchObject(ANN);
    expect(sentJson(server.sent[0])).toEqual({ code: 'abc', codeVerifier: PKCE.verifier });
    expect(tokens.token).toBe('tok');
    expect(host.listening()).toBe(false);
  });

  it.each([
    [
      'a state that differs by one character',
      'code=abc&state=st%2Bte%2F0123456789abcdeF',
      STATE_MISMATCH,
    ],
    ['no state', 'code=abc', STATE_MISMATCH],
    ['no code', `state=${encodeURIComponent(PKCE.state)}`, SIGN_IN_CANCELLED],
    ['an empty code', `code=&state=${encodeURIComponent(PKCE.state)}`, SIGN_IN_CANCELLED],
  ])('refuses a callback with %s', (_case, query, sentence) => {
    expect(() => codeFromCallback(`http://127.0.0.1:1/?${query}`, PKCE.state)).toThrow(sentence);
  });

  it('gives up after 300 seconds and stops listening', async () => {
    vi.useFakeTimers();
    const host = fakeHost();
    const flow = browserSignIn(host, keep, { pkce: async () => PKCE });
    const outcome = expect(flow).rejects.toThrow(SIGN_IN_TIMED_OUT);
    await vi.advanceTimersByTimeAsync(299_999);
    expect(host.listening()).toBe(true);
    await vi.advanceTimersByTimeAsync(1);
    await outcome;
    expect(host.listening()).toBe(false);
    expect(server.sent).toEqual([]);
  });

  it('fails with the loopback’s own failure before opening anything', async () => {
    const host = fakeHost();
    host.startBrowserLoopback.mockRejectedValue(new Error('Could not listen for the browser.'));
    await expect(browserSignIn(host, keep)).rejects.toThrow('Could not listen for the browser.');
    expect(host.openExternalUrl).not.toHaveBeenCalled();
  });

  it('builds the address without touching the challenge', () => {
    expect(desktopAuthUrl('http://web', 5, PKCE)).toBe(
      `http://web/desktop-auth?port=5&state=st%2Bte%2F0123456789abcdef&code_challenge=${'c'.repeat(43)}`,
    );
  });
});
