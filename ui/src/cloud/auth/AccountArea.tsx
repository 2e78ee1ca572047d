import { useAuth } from './AuthProvider';
import './auth.css';

/** The badge's letters: the first two of the name, or of the address when there is no name. */
export function initialsOf(user: { email: string; name?: string }): string {
  const source = user.name && user.name.trim() !== '' ? user.name.trim() : user.email;
  return source.slice(0, 2).toUpperCase();
}

/** The title bar's account corner, shown once the sign-in state is known. */
export function AccountArea() {
  const { user, ready, openSignIn, signOut } = useAuth();
  if (!ready) return null;
  if (!user) {
    return (
      <div className="account-area">
        <button type="button" className="button" onClick={openSignIn}>
          Sign in
        </button>
      </div>
    );
  }
  return (
    <div className="account-area">
      <span className="account-badge" aria-hidden="true">
        {initialsOf(user)}
      </span>
      <span className="account-email" title={user.email}>
        {user.email}
      </span>
      <button type="button" className="button" onClick={() => void signOut()}>
        Sign out
      </button>
    </div>
  );
}

/** Said once when the desktop has no credential store and the sign-in lasts for this run only. */
export function SessionOnlyNote() {
  const { sessionOnly, dismissSessionOnly } = useAuth();
  if (!sessionOnly) return null;
  return (
    <div className="session-only-note note note-info" role="status">
      <span>
        No credential store is available on this system, so your sign-in is kept for this session
        only.
      </span>
      <button type="button" className="signin-link" onClick={dismissSessionOnly}>
        Dismiss
      </button>
    </div>
  );
}
