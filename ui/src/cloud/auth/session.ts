// The session's requests and the browser sign-in, free of React so each rule can be tested alone.
// Every answer that carries a token hands it to `keep`; the provider decides where it goes.
import { apiRequest, apiUrl, jsonBody, jsonRequest, sendRequest, serverMessage } from '../api';
import { makePkce, type PkceValues } from './pkce';

/** The signed-in account as the server describes it; other fields ride along unused. */
export interface User {
  email: string;
  name?: string;
  [field: string]: unknown;
}

export const SIGN_IN_FAILED = 'Could not sign in.';
export const INVALID_CODE = 'Invalid code.';
export const EXCHANGE_FAILED = 'Could not complete sign-in.';
export const SIGN_IN_TIMED_OUT = 'Sign-in timed out. Please try again.';
export const STATE_MISMATCH = 'Sign-in verification failed. Please try again.';
export const SIGN_IN_CANCELLED = 'Sign-in was cancelled.';
export const COULD_NOT_START = 'Could not start sign-in.';

/** How long the browser has to come back. */
export const BROWSER_SIGN_IN_LIMIT_MS = 300_000;

export type KeepToken = (token: string) => Promise<void>;

export function asUser(value: unknown): User | null {
  if (typeof value !== 'object' || value === null) return null;
  const user = value as Record<string, unknown>;
  if (typeof user.email !== 'string') return null;
  return {
    ...user,
    email: user.email,
    name: typeof user.name === 'string' ? user.name : undefined,
  };
}

/** The account from an answer that signs in: its token goes to `keep` first. */
async function signedInUser(
  body: Record<string, unknown>,
  keep: KeepToken,
  fallback: string,
): Promise<User> {
  const user = asUser(body.user);
  if (typeof body.token !== 'string' || body.token === '' || !user) throw new Error(fallback);
  await keep(body.token);
  return user;
}

export type PasswordSignInResult = { readonly mfaToken: string } | { readonly user: User };

export async function passwordSignIn(
  email: string,
  password: string,
  keep: KeepToken,
): Promise<PasswordSignInResult> {
  const response = await sendRequest(
    await apiUrl('/auth/desktop/login'),
    jsonRequest('POST', { email, password }),
  );
  if (!response.ok) throw new Error(await serverMessage(response, SIGN_IN_FAILED));
  const body = await jsonBody(response);
  if (body.mfaRequired === true) {
    if (typeof body.mfaToken !== 'string') throw new Error(SIGN_IN_FAILED);
    return { mfaToken: body.mfaToken };
  }
  return { user: await signedInUser(body, keep, SIGN_IN_FAILED) };
}

export async function secondStep(mfaToken: string, code: string, keep: KeepToken): Promise<User> {
  const response = await sendRequest(
    await apiUrl('/auth/desktop/mfa'),
    jsonRequest('POST', { mfaToken, code }),
  );
  if (!response.ok) throw new Error(await serverMessage(response, INVALID_CODE));
  return signedInUser(await jsonBody(response), keep, INVALID_CODE);
}

export async function exchangeCode(code: string, codeVerifier: string, keep: KeepToken) {
  const response = await apiRequest(
    '/auth/desktop/exchange',
    jsonRequest('POST', { code, codeVerifier }),
  );
  if (!response.ok) throw new Error(await serverMessage(response, EXCHANGE_FAILED));
  return signedInUser(await jsonBody(response), keep, EXCHANGE_FAILED);
}

export interface StoredToken {
  get(): Promise<string | null>;
  clear(): Promise<void>;
}

/**
 * The start-up check: with a stored token, refresh it, then ask who is signed in. A 401 from either
 * clears the token; any other failure (an unreachable server included) keeps it for the next start.
 */
export async function startupUser(store: StoredToken, keep: KeepToken): Promise<User | null> {
  let token: string | null;
  try {
    token = await store.get();
  } catch (error) {
    console.error('[handled error]', error);
    return null;
  }
  if (!token) return null;
  try {
    const refreshed = await apiRequest('/auth/desktop/refresh', { method: 'POST' });
    if (refreshed.status === 401) {
      await store.clear();
      return null;
    }
    if (refreshed.ok) {
      const body = await jsonBody(refreshed);
      if (typeof body.token === 'string' && body.token !== '') await keep(body.token);
    }
    const me = await apiRequest('/auth/me', { method: 'GET' });
    if (me.status === 401) {
      await store.clear();
      return null;
    }
    return me.ok ? asUser(await jsonBody(me)) : null;
  } catch (error) {
    console.error('[handled error]', error);
    return null;
  }
}

/** What the browser sign-in needs from the host. */
export interface BrowserSignInHost {
  /** Starts the loopback listener; answers its port. */
  startBrowserLoopback(): Promise<number>;
  /** Listens for the callback address; answers the function that stops listening. */
  onBrowserCallback(handler: (url: string) => void): () => void;
  /** Opens an address in the system browser. */
  openExternalUrl(url: string): Promise<void>;
  /** The web site whose "/desktop-auth" page signs the user in. */
  webOrigin(): Promise<string>;
}

export interface BrowserSignInOptions {
  limitMs?: number;
  pkce?: () => Promise<PkceValues>;
}

/** The address the browser opens for one sign-in. */
export function desktopAuthUrl(webOrigin: string, port: number, pkce: PkceValues): string {
  return (
    `${webOrigin}/desktop-auth?port=${port}&state=${encodeURIComponent(pkce.state)}` +
    `&code_challenge=${pkce.challenge}`
  );
}

/** The code a callback brings back, after checking that it answers this sign-in. */
export function codeFromCallback(callbackUrl: string, state: string): string {
  let query: URLSearchParams;
  try {
    query = new URL(callbackUrl).searchParams;
  } catch {
    throw new Error(STATE_MISMATCH);
  }
  if (query.get('state') !== state) throw new Error(STATE_MISMATCH);
  const code = query.get('code');
  if (!code) throw new Error(SIGN_IN_CANCELLED);
  return code;
}

/** Waits for the first of the callback, the time limit and a failure to listen. */
function awaitCallback(
  host: BrowserSignInHost,
  limitMs: number,
  open: () => Promise<void>,
): Promise<string> {
  return new Promise<string>((resolve, reject) => {
    let settled = false;
    let stopListening: (() => void) | null = null;
    const finish = () => {
      settled = true;
      clearTimeout(timer);
      stopListening?.();
      stopListening = null;
    };
    const timer = setTimeout(() => {
      if (settled) return;
      finish();
      reject(new Error(SIGN_IN_TIMED_OUT));
    }, limitMs);
    try {
      stopListening = host.onBrowserCallback((url) => {
        if (settled) return;
        finish();
        resolve(url);
      });
    } catch (error) {
      finish();
      reject(error instanceof Error && error.message !== '' ? error : new Error(COULD_NOT_START));
      return;
    }
    open().catch((error: unknown) => {
      if (settled) return;
      finish();
      reject(error instanceof Error && error.message !== '' ? error : new Error(COULD_NOT_START));
    });
  });
}

export async function browserSignIn(
  host: BrowserSignInHost,
  keep: KeepToken,
  options: BrowserSignInOptions = {},
): Promise<User> {
  const pkce = await (options.pkce ?? makePkce)();
  const port = await host.startBrowserLoopback();
  const webOrigin = await host.webOrigin();
  const callbackUrl = await awaitCallback(host, options.limitMs ?? BROWSER_SIGN_IN_LIMIT_MS, () =>
    host.openExternalUrl(desktopAuthUrl(webOrigin, port, pkce)),
  );
  const code = codeFromCallback(callbackUrl, pkce.state);
  return exchangeCode(code, pkce.verifier, keep);
}
