// What the text editor takes from the API client and the session, in one place: the layout
// request, the sign-in state and the sign-in dialog come through these names only.
import { useAuth } from '../../cloud/auth';

export { apiRequest, serverMessage, SignInRequiredError } from '../../cloud/api';
export { SignInDialog } from '../../cloud/auth';

/** Whether a user is signed in. */
export function useSignedIn(): boolean {
  return useAuth().user !== null;
}
