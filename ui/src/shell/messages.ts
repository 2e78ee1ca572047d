// The two ways a panel turns a caught failure into the one sentence it shows.

export const OFFLINE_MESSAGE = 'You appear to be offline. Check your connection and try again.';

/** A tool that rewrites the document met the owner's restrictions (an /Encrypt entry). */
export const RESTRICTED_TOOL_MESSAGE =
  'This PDF is restricted by its owner, so this tool cannot change it. Remove the restrictions with Unlock PDF, then try again.';

// What WebKit, Chromium, Firefox and the host's HTTP client say when a request got no answer.
const NETWORK_WORDS = ['failed to fetch', 'networkerror', 'load failed', 'error sending request'];

function nameOf(error: unknown): string | undefined {
  if (typeof error !== 'object' || error === null || !('name' in error)) return undefined;
  const { name } = error as { name: unknown };
  return typeof name === 'string' ? name : undefined;
}

/** The failure's own message: an Error's, an error-like object's, or a rejected string. */
function ownMessage(error: unknown): string {
  if (typeof error === 'string') return error;
  if (typeof error !== 'object' || error === null || !('message' in error)) return '';
  const { message } = error as { message: unknown };
  return typeof message === 'string' ? message : '';
}

/**
 * A request that got no response. The API client's `OfflineError` says so by its class; it is
 * matched by name so this module does not depend on the API client.
 */
export function isNetworkFailure(error: unknown): boolean {
  if (nameOf(error) === 'OfflineError') return true;
  const message = ownMessage(error).toLowerCase();
  return NETWORK_WORDS.some((words) => message.includes(words));
}

/** The engine refused an encrypted input; matched by name so this module needs nothing from the bridge. */
function isRestrictedRefusal(error: unknown): boolean {
  return nameOf(error) === 'EngineError' && (error as { kind?: unknown }).kind === 'encrypted';
}

/**
 * The sentence for a failure whose own wording is not meant for the user: the offline sentence,
 * a sign-in request's own message, the owner's restrictions, or else `fallback` (the failure goes
 * to the log).
 */
export function userMessage(error: unknown, fallback: string): string {
  if (isNetworkFailure(error)) return OFFLINE_MESSAGE;
  if (isRestrictedRefusal(error)) return RESTRICTED_TOOL_MESSAGE;
  // The API client's SignInRequiredError (an HTTP 401 from a tool endpoint) is recognised by its
  // name, so that this module needs nothing from the API client.
  if (nameOf(error) === 'SignInRequiredError') {
    const message = ownMessage(error);
    if (message !== '') return message;
  }
  console.error('[handled error]', error);
  return fallback;
}

/** The sentence for a failure whose own message is shown as it is (server answers). */
export function errorMessage(error: unknown, fallback: string): string {
  if (isNetworkFailure(error)) return OFFLINE_MESSAGE;
  const message = ownMessage(error);
  return message !== '' ? message : fallback;
}
