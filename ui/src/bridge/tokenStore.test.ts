import { describe, expect, it, vi } from 'vitest';
import { LEGACY_TOKEN_KEY, migrateLegacyToken, tokenStore, type TokenKept } from './tokenStore';

function memoryStorage(entries: Record<string, string>) {
  const map = new Map(Object.entries(entries));
  return {
    map,
    getItem: (key: string) => map.get(key) ?? null,
    removeItem: (key: string) => void map.delete(key),
  };
}

function fakeStore(held: string | null, kept: TokenKept | Error = 'credential-store') {
  const store = {
    held,
    get: vi.fn(async () => store.held),
    set: vi.fn(async (token: string) => {
      if (kept instanceof Error) throw kept;
      store.held = token;
      return kept;
    }),
  };
  return store;
}

describe('migrateLegacyToken', () => {
  it.each([
    {
      case: 'nothing left in local storage',
      legacy: undefined,
      held: null,
      result: null,
      heldAfter: null,
    },
    {
      case: 'a token left and an empty store',
      legacy: 'old-token',
      held: null,
      result: 'credential-store',
      heldAfter: 'old-token',
    },
    {
      case: 'a token left and no credential store',
      legacy: 'old-token',
      held: null,
      kept: 'session' as const,
      result: 'session',
      heldAfter: 'old-token',
    },
    {
      case: 'a token left and a newer one already stored',
      legacy: 'old-token',
      held: 'new-token',
      result: null,
      heldAfter: 'new-token',
    },
    {
      case: 'an empty value left',
      legacy: '',
      held: null,
      result: null,
      heldAfter: null,
    },
  ])('with $case', async ({ legacy, held, kept, result, heldAfter }) => {
    const storage = memoryStorage(legacy === undefined ? {} : { [LEGACY_TOKEN_KEY]: legacy });
    storage.map.set('pv:theme', 'dark');
    const store = fakeStore(held, kept);

    await expect(migrateLegacyToken(storage, store)).resolves.toBe(result);

    expect(store.held).toBe(heldAfter);
    expect(storage.map.has(LEGACY_TOKEN_KEY)).toBe(false);
    expect(storage.map.get('pv:theme')).toBe('dark');
  });

  it('keeps the left-over token when the store fails, for a later start', async () => {
    const storage = memoryStorage({ [LEGACY_TOKEN_KEY]: 'old-token' });
    const failure = new Error('The desktop host is not available.');
    await expect(migrateLegacyToken(storage, fakeStore(null, failure))).rejects.toBe(failure);
    expect(storage.map.get(LEGACY_TOKEN_KEY)).toBe('old-token');
  });

  it('does nothing when local storage cannot be read', async () => {
    const store = fakeStore(null);
    const storage = {
      getItem: () => {
        throw new DOMException('denied', 'SecurityError');
      },
      removeItem: vi.fn(),
    };
    await expect(migrateLegacyToken(storage, store)).resolves.toBeNull();
    expect(store.set).not.toHaveBeenCalled();
    expect(storage.removeItem).not.toHaveBeenCalled();
  });
});

describe('tokenStore', () => {
  it('speaks the host commands and unwraps where the token was kept', async () => {
    const answers: Record<string, unknown> = {
      token_store_get: 'tok',
      token_store_set: { kept: 'session' },
      token_store_clear: null,
    };
    const post = vi.fn(async ({ cmd }: PvHostMessage) => answers[cmd]);
    vi.stubGlobal('webkit', { messageHandlers: { pv: { postMessage: post } } });

    await expect(tokenStore.get()).resolves.toBe('tok');
    await expect(tokenStore.set('tok')).resolves.toBe('session');
    await expect(tokenStore.clear()).resolves.toBeUndefined();
    expect(post.mock.calls.map(([message]) => message)).toEqual([
      { cmd: 'token_store_get', args: {} },
      { cmd: 'token_store_set', args: { token: 'tok' } },
      { cmd: 'token_store_clear', args: {} },
    ]);
  });
});
