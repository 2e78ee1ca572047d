// The one client every online feature talks to the API server through: where the server is, the
// session's bearer token, and how a request that got no answer or a refusal is told apart.
import { isOnline } from '../bridge/system';
import { hostEndpoints } from '../bridge/endpoints';
import { tokenStore } from '../bridge/tokenStore';

export const OFFLINE_SENTENCE = 'You’re offline. Connect to the internet to use this tool.';
export const UNREACHABLE_SENTENCE = 'Could not reach Parvelo. Check your connection and try again.';
export const SIGN_IN_REQUIRED_SENTENCE = 'Please sign in to use this tool.';

/** No response arrived at all. */
export class OfflineError extends Error {
  override readonly name = 'OfflineError';
  constructor(message: string, options?: { cause?: unknown }) {
    super(message, options);
  }
}

/** A tool endpoint answered 401: the panel offers the sign-in dialog. */
export class SignInRequiredError extends Error {
  override readonly name = 'SignInRequiredError';
  constructor() {
    super(SIGN_IN_REQUIRED_SENTENCE);
  }
}

/** Performs the request and returns the response whatever its status. */
export async function sendRequest(url: string, request: RequestInit = {}): Promise<Response> {
  try {
    return await fetch(url, request);
  } catch (cause) {
    // Only a request that got no answer lands here; the cause goes to the log, not the user.
    console.error('[request failed]', url, cause);
    const online = await isOnline().catch(() => navigator.onLine);
    throw new OfflineError(online ? UNREACHABLE_SENTENCE : OFFLINE_SENTENCE, { cause });
  }
}

/** The API base plus `path`, as the host is configured. */
export async function apiUrl(path: string): Promise<string> {
  return `${(await hostEndpoints()).apiBase}${path}`;
}

/** `sendRequest` to the API with the session's bearer token when one is stored. */
export async function apiRequest(path: string, request: RequestInit = {}): Promise<Response> {
  const [url, token] = await Promise.all([apiUrl(path), tokenStore.get().catch(() => null)]);
  const headers = new Headers(request.headers);
  if (token) headers.set('Authorization', `Bearer ${token}`);
  return sendRequest(url, { ...request, headers });
}

/** A JSON body for `sendRequest` or `apiRequest`. */
export function jsonRequest(method: string, body: unknown): RequestInit {
  return { method, headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body) };
}

/**
 * The body's `message` (the first one when the server sends a list), or `fallback` when the body
 * is not JSON or has none.
 */
export async function serverMessage(response: Response, fallback: string): Promise<string> {
  let body: unknown;
  try {
    body = JSON.parse(await response.text());
  } catch {
    return fallback;
  }
  if (typeof body !== 'object' || body === null || !('message' in body)) return fallback;
  const message = Array.isArray(body.message) ? body.message[0] : body.message;
  if (message === undefined || message === null) return fallback;
  const text = String(message);
  return text === '' ? fallback : text;
}

/** The answer's JSON object; an empty one when the body is not a JSON object. */
export async function jsonBody(response: Response): Promise<Record<string, unknown>> {
  try {
    const body: unknown = JSON.parse(await response.text());
    return typeof body === 'object' && body !== null && !Array.isArray(body)
      ? (body as Record<string, unknown>)
      : {};
  } catch {
    return {};
  }
}

/** Raises the error a refused answer stands for: sign-in for 401, else the server's sentence. */
export async function failureOf(response: Response, fallback: string): Promise<Error> {
  if (response.status === 401) return new SignInRequiredError();
  return new Error(await serverMessage(response, fallback));
}

/** A multipart form whose part "file" is `file` under its own name, plus one text part per field. */
export function uploadForm(file: File, fields: Readonly<Record<string, string>> = {}): FormData {
  const form = new FormData();
  form.append('file', file, file.name);
  for (const [name, value] of Object.entries(fields)) form.append(name, value);
  return form;
}
