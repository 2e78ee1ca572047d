import { useEffect, useId, useRef, useState, type FormEvent } from 'react';
import { openWebPage } from '../../bridge/endpoints';
import { logFailure } from '../../bridge/ipc';
import { errorMessage } from '../../shell/messages';
import { Dialog, Note } from '../../shell/widgets';
import { useAuth } from './AuthProvider';
import { CodeBoxes } from './CodeBoxes';
import { INVALID_CODE, SIGN_IN_FAILED } from './session';
import {
  CODE_LENGTH,
  INVALID_EMAIL,
  isValidEmail,
  isValidPassword,
  rememberedEmail,
  rememberEmail,
  SHORT_PASSWORD,
} from './signInRules';
import './auth.css';

export interface SignInDialogProps {
  onClose(): void;
}

function Spinner() {
  return <span className="spinner" aria-hidden="true" />;
}

/** Password, second-step code or the system browser; closes itself once signed in. */
export function SignInDialog({ onClose }: SignInDialogProps) {
  const auth = useAuth();
  const [remembered] = useState(() => rememberedEmail());
  const [email, setEmail] = useState(remembered ?? '');
  const [password, setPassword] = useState('');
  const [showPassword, setShowPassword] = useState(false);
  const [remember, setRemember] = useState(remembered !== null);
  const [visited, setVisited] = useState({ email: false, password: false });
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [mfaToken, setMfaToken] = useState<string | null>(null);
  const [code, setCode] = useState('');
  const busyRef = useRef(false);
  const mounted = useRef(true);
  const ids = useId();

  useEffect(
    () => () => {
      mounted.current = false;
    },
    [],
  );

  /** One request at a time; the dialog cannot close while it runs. */
  const attempt = async (request: () => Promise<void>, fallback: string) => {
    if (busyRef.current) return;
    busyRef.current = true;
    setBusy(true);
    setError(null);
    try {
      await request();
    } catch (failure) {
      if (mounted.current) setError(errorMessage(failure, fallback));
    } finally {
      busyRef.current = false;
      if (mounted.current) setBusy(false);
    }
  };

  const emailValid = isValidEmail(email);
  const passwordValid = isValidPassword(password);

  const submitPassword = (event?: FormEvent) => {
    event?.preventDefault();
    setVisited({ email: true, password: true });
    if (!emailValid || !passwordValid || busyRef.current) return;
    const address = email.trim();
    void attempt(async () => {
      const result = await auth.signIn(address, password);
      if ('mfaToken' in result) {
        setMfaToken(result.mfaToken);
        setCode('');
        return;
      }
      rememberEmail(address, remember);
      onClose();
    }, SIGN_IN_FAILED);
  };

  const submitCode = (entered: string) => {
    if (mfaToken === null || entered.length < CODE_LENGTH || busyRef.current) return;
    void attempt(async () => {
      await auth.completeMfa(mfaToken, entered);
      rememberEmail(email, remember);
      onClose();
    }, INVALID_CODE);
  };

  const signInWithBrowser = () =>
    void attempt(async () => {
      await auth.browserSignIn();
      onClose();
    }, SIGN_IN_FAILED);

  const openPage = (path: string) => openWebPage(path).catch(logFailure);

  const forgotPassword = () => {
    const address = email.trim();
    openPage(
      address === '' ? '/reset-password' : `/reset-password?email=${encodeURIComponent(address)}`,
    );
  };

  // Last in the dialog so that the focus starts on the first field; drawn in the top corner.
  const closeButton = (
    <button
      type="button"
      className="signin-close"
      aria-label="Close"
      title="Close"
      disabled={busy}
      onClick={onClose}
    >
      ✕
    </button>
  );

  if (mfaToken !== null) {
    return (
      <Dialog label="Sign in" onClose={onClose} closable={!busy} className="signin-dialog">
        <h2 className="dialog-title">Two-step verification</h2>
        <p className="dialog-text">Enter the 6-digit code from your authenticator app.</p>
        {error && <Note kind="error">{error}</Note>}
        <CodeBoxes
          code={code}
          disabled={busy}
          onChange={(next) => {
            setCode(next);
            if (next.length === CODE_LENGTH) submitCode(next);
          }}
        />
        <button
          type="button"
          className="button button-primary signin-submit"
          disabled={busy || code.length < CODE_LENGTH}
          onClick={() => submitCode(code)}
        >
          {busy ? (
            <>
              <Spinner />
              Verifying…
            </>
          ) : (
            'Verify'
          )}
        </button>
        <button
          type="button"
          className="signin-link"
          disabled={busy}
          onClick={() => {
            setMfaToken(null);
            setCode('');
            setError(null);
          }}
        >
          Back
        </button>
        {closeButton}
      </Dialog>
    );
  }

  const showEmailError = visited.email && !emailValid;
  const showPasswordError = visited.password && !passwordValid;

  return (
    <Dialog label="Sign in" onClose={onClose} closable={!busy} className="signin-dialog">
      <form onSubmit={submitPassword} noValidate>
        <h2 className="dialog-title">Sign in to Parvelo</h2>
        {error && <Note kind="error">{error}</Note>}
        <div className="field">
          <label className="field-caption" htmlFor={`${ids}-email`}>
            Email
          </label>
          <input
            id={`${ids}-email`}
            className="dialog-input"
            type="email"
            inputMode="email"
            autoComplete="email"
            placeholder="you@example.com"
            value={email}
            aria-invalid={showEmailError || undefined}
            aria-describedby={showEmailError ? `${ids}-email-error` : undefined}
            onChange={(event) => setEmail(event.target.value)}
            onBlur={() => setVisited((seen) => ({ ...seen, email: true }))}
          />
          {showEmailError && (
            <p className="signin-field-error" id={`${ids}-email-error`}>
              {INVALID_EMAIL}
            </p>
          )}
        </div>
        <div className="field">
          <label className="field-caption" htmlFor={`${ids}-password`}>
            Password
          </label>
          <div className="signin-password">
            <input
              id={`${ids}-password`}
              className="dialog-input"
              type={showPassword ? 'text' : 'password'}
              autoComplete="current-password"
              placeholder="Your password"
              value={password}
              aria-invalid={showPasswordError || undefined}
              aria-describedby={showPasswordError ? `${ids}-password-error` : undefined}
              onChange={(event) => setPassword(event.target.value)}
              onBlur={() => setVisited((seen) => ({ ...seen, password: true }))}
            />
            <button
              type="button"
              className="signin-eye"
              aria-label={showPassword ? 'Hide password' : 'Show password'}
              title={showPassword ? 'Hide password' : 'Show password'}
              onClick={() => setShowPassword((shown) => !shown)}
            >
              {showPassword ? '◡' : '◉'}
            </button>
          </div>
          {showPasswordError && (
            <p className="signin-field-error" id={`${ids}-password-error`}>
              {SHORT_PASSWORD}
            </p>
          )}
        </div>
        <div className="signin-row">
          <label className="signin-remember">
            <input
              type="checkbox"
              checked={remember}
              onChange={(event) => setRemember(event.target.checked)}
            />
            Remember my email
          </label>
          <button type="button" className="signin-link" onClick={forgotPassword}>
            Forgot password?
          </button>
        </div>
        <button type="submit" className="button button-primary signin-submit" disabled={busy}>
          {busy ? (
            <>
              <Spinner />
              Signing in…
            </>
          ) : (
            'Sign in'
          )}
        </button>
      </form>
      <div className="signin-divider">
        <span>or</span>
      </div>
      <button
        type="button"
        className="button signin-browser"
        disabled={busy}
        onClick={signInWithBrowser}
      >
        Sign in with Google or Microsoft
      </button>
      <p className="signin-new">
        New here?{' '}
        <button type="button" className="signin-link" onClick={() => openPage('/signup')}>
          Create an account
        </button>
      </p>
      {closeButton}
    </Dialog>
  );
}
