// Test support for the online features: a stand-in API server behind `fetch` and a host that
// names it. The token store is mocked in each test file (vi.mock of the bridge's tokenStore) with
// `memoryTokenStore`.
import { vi } from 'vitest';
import { forgetEndpoints } from '../bridge/endpoints';

export const API_BASE = 'http://127.0.0.1:8123/api';
export const WEB_ORIGIN = 'http://127.0.0.1:8124';

export interface Sent {
  method: string;
  /** The path under the API base, or the whole address for other hosts. */
  path: string;
  headers: Headers;
  body: BodyInit | null | undefined;
}

export type Route = (request: Sent) => Response | Promise<Response>;

export interface FakeServer {
  /** Every request the page sent, in order. */
  sent: Sent[];
  /** Answers requests whose "METHOD path" starts with `prefix`; the newest route wins. */
  on(prefix: string, route: Route): void;
  /** Arguments of every call of one host command, in order. */
  hostCalls(cmd: string): Record<string, unknown>[];
  /** Makes `fetch` fail as it does without an answer. */
  unreachable: boolean;
  online: boolean;
  /** Answers of other host commands, by name. */
  hostAnswers: Record<string, (args: Record<string, unknown>) => unknown>;
}

export const json = (status: number, body: unknown) =>
  new Response(JSON.stringify(body), { status, headers: { 'Content-Type': 'application/json' } });

export function installFakeServer(): FakeServer {
  forgetEndpoints();
  const routes: [string, Route][] = [];
  const server: FakeServer = {
    sent: [],
    on: (prefix, route) => routes.unshift([prefix, route]),
    hostCalls: (cmd) =>
      post.mock.calls.filter(([message]) => message.cmd === cmd).map(([message]) => message.args),
    unreachable: false,
    online: true,
    hostAnswers: {},
  };
  const post = vi.fn(async ({ cmd, args }: PvHostMessage): Promise<unknown> => {
    switch (cmd) {
      case 'app_endpoints':
        return { apiBase: API_BASE, webOrigin: WEB_ORIGIN };
      case 'network_online':
        return server.online;
      default:
        return server.hostAnswers[cmd]?.(args) ?? null;
    }
  });
  vi.stubGlobal('webkit', { messageHandlers: { pv: { postMessage: post } } });
  vi.stubGlobal(
    'fetch',
    vi.fn(async (input: string, init: RequestInit = {}) => {
      if (server.unreachable) throw new TypeError('Load failed');
      const url = String(input);
      const sent: Sent = {
        method: init.method ?? 'GET',
        path: url.startsWith(API_BASE) ? url.slice(API_BASE.length) : url,
        headers: new Headers(init.headers),
        body: init.body,
      };
      server.sent.push(sent);
      const key = `${sent.method} ${sent.path}`;
      const route = routes.find(([prefix]) => key.startsWith(prefix));
      return route ? route[1](sent) : json(404, { message: 'Not found' });
    }),
  );
  return server;
}

/** A token store in memory that answers where it kept the token as told. */
export function memoryTokenStore() {
  const store = {
    token: null as string | null,
    kept: 'credential-store' as 'credential-store' | 'session',
    get: vi.fn(async () => store.token),
    set: vi.fn(async (token: string) => {
      store.token = token;
      return store.kept;
    }),
    clear: vi.fn(async () => {
      store.token = null;
    }),
  };
  return store;
}

/** The JSON body the page sent. */
export function sentJson(request: Sent | undefined): unknown {
  return JSON.parse(String(request?.body));
}

/**
 * What a test file's `vi.mock` of the bridge's tokenStore module answers: the memory store and
 * a host without a loopback listener.
 */
export function tokenStoreModule() {
  return {
    tokenStore: memoryTokenStore(),
    migrateLegacyToken: async () => null,
    startBrowserLoopback: async () => 0,
    onBrowserCallback: () => () => {},
  };
}
