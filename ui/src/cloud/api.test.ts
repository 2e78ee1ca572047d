import { beforeEach, describe, expect, it, vi } from 'vitest';
import { tokenStore } from '../bridge/tokenStore';
import {
  apiRequest,
  OFFLINE_SENTENCE,
  OfflineError,
  sendRequest,
  serverMessage,
  UNREACHABLE_SENTENCE,
} from './api';
import { installFakeServer, json, type FakeServer } from './testServer';

vi.mock('../bridge/tokenStore', async () => {
  const { memoryTokenStore } = await import('./testServer');
  return { tokenStore: memoryTokenStore() };
});

const tokens = tokenStore as unknown as { token: string | null };
let server: FakeServer;

beforeEach(() => {
  server = installFakeServer();
  tokens.token = null;
});

describe('serverMessage', () => {
  it.each([
    ['a string message', '{"message":"Wrong password."}', 'Wrong password.'],
    ['the first of a list', '{"message":["Too short.","Too plain."]}', 'Too short.'],
    ['no message', '{"error":"x"}', 'Fallback.'],
    ['a body that is not JSON', '<html>502</html>', 'Fallback.'],
    ['an empty body', '', 'Fallback.'],
    ['a JSON null', 'null', 'Fallback.'],
    ['an empty list', '{"message":[]}', 'Fallback.'],
  ])('reads %s', async (_case, body, expected) => {
    await expect(serverMessage(new Response(body, { status: 400 }), 'Fallback.')).resolves.toBe(
      expected,
    );
  });
});

describe('sendRequest', () => {
  it.each([
    [true, UNREACHABLE_SENTENCE],
    [false, OFFLINE_SENTENCE],
  ])('without an answer raises OfflineError (system online: %s)', async (online, sentence) => {
    server.unreachable = true;
    server.online = online;
    const failure = sendRequest('http://127.0.0.1:9/api/auth/me');
    await expect(failure).rejects.toBeInstanceOf(OfflineError);
    await expect(failure).rejects.toThrow(sentence);
  });

  it('returns a refusal as a response, not an error', async () => {
    server.on('GET /auth/me', () => json(500, { message: 'Down.' }));
    const response = await sendRequest('http://127.0.0.1:8123/api/auth/me');
    expect(response.status).toBe(500);
  });
});

describe('apiRequest', () => {
  it('sends the bearer token when one is stored, and keeps the caller’s headers', async () => {
    tokens.token = 'tok-1';
    server.on('GET /auth/me', () => json(200, {}));
    await apiRequest('/auth/me', { headers: { 'Idempotency-Key': 'k' } });
    expect(server.sent[0]?.headers.get('Authorization')).toBe('Bearer tok-1');
    expect(server.sent[0]?.headers.get('Idempotency-Key')).toBe('k');
  });

  it('sends no Authorization header without a token', async () => {
    server.on('GET /auth/me', () => json(401, {}));
    await apiRequest('/auth/me');
    expect(server.sent[0]?.headers.has('Authorization')).toBe(false);
  });
});
