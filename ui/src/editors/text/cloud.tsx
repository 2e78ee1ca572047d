// What the text editor takes from the API client and the session, in one place: the layout
// request, the sign-in state and the sign-in dialog come through these names only.
//
// Until the app's session is built, this module stands in for it with what can honestly be done
// without one: requests go to the configured API base without a token, nobody counts as signed
// in, and the sign-in dialog says that signing in is not available yet.
import { hostEndpoints } from '../../bridge/endpoints';
import { Dialog, Note } from '../../shell/widgets';

export const SIGN_IN_REQUIRED_SENTENCE = 'Please sign in to use this tool.';

/** A tool endpoint answered 401. */
export class SignInRequiredError extends Error {
  override readonly name = 'SignInRequiredError';
  constructor() {
    super(SIGN_IN_REQUIRED_SENTENCE);
  }
}

/** A request to the API server, whatever its answer's status. */
export async function apiRequest(path: string, request: RequestInit = {}): Promise<Response> {
  const { apiBase } = await hostEndpoints();
  return fetch(`${apiBase}${path}`, request);
}

/** The body's `message` (the first when it is a list), else `fallback`. */
export async function serverMessage(response: Response, fallback: string): Promise<string> {
  let body: unknown;
  try {
    body = JSON.parse(await response.text());
  } catch {
    return fallback;
  }
  if (typeof body !== 'object' || body === null || !('message' in body)) return fallback;
  const message: unknown = Array.isArray(body.message) ? body.message[0] : body.message;
  return typeof message === 'string' && message !== '' ? message : fallback;
}

/** Whether a user is signed in. */
export function useSignedIn(): boolean {
  return false;
}

/** The sign-in dialog, open while this is shown. */
export function SignInDialog({ onClose }: { onClose(): void }) {
  return (
    <Dialog label="Sign in" onClose={onClose}>
      <Note kind="info">Signing in is not available in this build yet.</Note>
    </Dialog>
  );
}
