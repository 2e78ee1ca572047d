import { invoke } from './ipc';

export { onBrowserCallback, startBrowserLoopback } from './browserSignIn';

/**
 * Where a token went: the desktop's credential store, or this run's memory only because no
 * credential store took it (it is then gone at the next start, never written to a file).
 */
export type TokenKept = 'credential-store' | 'session';

/** The local-storage key under which earlier versions kept the session token. */
export const LEGACY_TOKEN_KEY = 'pv:token';

/** The session token, held by the host in the desktop's credential store. */
export const tokenStore = {
  get(): Promise<string | null> {
    return invoke<string | null>('token_store_get');
  },
  async set(token: string): Promise<TokenKept> {
    const { kept } = await invoke<{ kept: TokenKept }>('token_store_set', { token });
    return kept;
  },
  async clear(): Promise<void> {
    await invoke<null>('token_store_clear');
  },
};

export type TokenStore = Pick<typeof tokenStore, 'get' | 'set'>;

function readKey(storage: Pick<Storage, 'getItem'>): string | null {
  try {
    return storage.getItem(LEGACY_TOKEN_KEY);
  } catch {
    return null; // storage switched off: nothing can have been left there
  }
}

/**
 * Moves a token that an earlier version left in local storage into the token store, and removes
 * it from local storage. A token already in the store is newer than the left-over one, which is
 * then only removed. When the store fails the key stays, so a later start can move it, and the
 * failure goes to the caller. Resolves with where the token went, or null when none was moved.
 */
export async function migrateLegacyToken(
  storage: Pick<Storage, 'getItem' | 'removeItem'>,
  store: TokenStore = tokenStore,
): Promise<TokenKept | null> {
  const legacy = readKey(storage);
  if (legacy === null) return null;
  let kept: TokenKept | null = null;
  if (legacy !== '' && (await store.get()) === null) kept = await store.set(legacy);
  try {
    storage.removeItem(LEGACY_TOKEN_KEY);
  } catch {
    // Nothing more can be done; the store holds the token either way.
  }
  return kept;
}
