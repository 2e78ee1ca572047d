import {
  createContext,
  useCallback,
  useContext,
  useEffect,
  useMemo,
  useRef,
  useState,
  type ReactNode,
} from 'react';
import { hostEndpoints } from '../../bridge/endpoints';
import { openExternalUrl } from '../../bridge/files';
import {
  migrateLegacyToken,
  onBrowserCallback,
  startBrowserLoopback,
  tokenStore,
  type TokenKept,
} from '../../bridge/tokenStore';
import {
  browserSignIn as runBrowserSignIn,
  passwordSignIn,
  secondStep,
  startupUser,
  type BrowserSignInHost,
  type User,
} from './session';
import { SignInDialog } from './SignInDialog';

export interface AuthState {
  /** The signed-in account, or null. */
  user: User | null;
  /** False until the start-up check has finished. */
  ready: boolean;
  /** Password sign-in: the second step's token when one is needed, else the account. */
  signIn(email: string, password: string): Promise<{ mfaToken: string } | { user: User }>;
  completeMfa(mfaToken: string, code: string): Promise<User>;
  browserSignIn(): Promise<User>;
  signOut(): Promise<void>;
  /** Shows the sign-in dialog. */
  openSignIn(): void;
  /** The token could only be kept for this run; said once. */
  sessionOnly: boolean;
  dismissSessionOnly(): void;
}

const noSession = () => Promise.reject(new Error('Sign-in is not available here.'));

// Outside a provider (a screen drawn on its own) the state is simply never known.
const UNKNOWN: AuthState = {
  user: null,
  ready: false,
  signIn: noSession,
  completeMfa: noSession,
  browserSignIn: noSession,
  signOut: () => Promise.resolve(),
  openSignIn: () => {},
  sessionOnly: false,
  dismissSessionOnly: () => {},
};

const AuthContext = createContext<AuthState>(UNKNOWN);

const BRIDGE_HOST: BrowserSignInHost = {
  startBrowserLoopback,
  onBrowserCallback,
  openExternalUrl,
  webOrigin: async () => (await hostEndpoints()).webOrigin,
};

export interface AuthProviderProps {
  children: ReactNode;
  /** The host's loopback and browser; the bridge's unless a test lends its own. */
  host?: BrowserSignInHost;
}

export function AuthProvider({ children, host = BRIDGE_HOST }: AuthProviderProps) {
  const [user, setUser] = useState<User | null>(null);
  const [ready, setReady] = useState(false);
  const [dialogOpen, setDialogOpen] = useState(false);
  const [sessionOnly, setSessionOnly] = useState(false);
  const toldSessionOnly = useRef(false);
  const hostRef = useRef(host);
  hostRef.current = host;

  // Said once a run, whichever token first lands in memory only.
  const noteKept = useCallback((kept: TokenKept | null) => {
    if (kept === 'session' && !toldSessionOnly.current) {
      toldSessionOnly.current = true;
      setSessionOnly(true);
    }
  }, []);

  const keep = useCallback(
    async (token: string) => noteKept(await tokenStore.set(token)),
    [noteKept],
  );

  useEffect(() => {
    let live = true;
    (async () => {
      try {
        noteKept(await migrateLegacyToken(window.localStorage));
      } catch (error) {
        console.error('[handled error]', error);
      }
      const found = await startupUser(tokenStore, keep);
      if (!live) return;
      setUser(found);
      setReady(true);
    })();
    return () => {
      live = false;
    };
  }, [keep, noteKept]);

  const signIn = useCallback(
    async (email: string, password: string) => {
      const result = await passwordSignIn(email, password, keep);
      if ('user' in result) setUser(result.user);
      return result;
    },
    [keep],
  );

  const completeMfa = useCallback(
    async (mfaToken: string, code: string) => {
      const signedIn = await secondStep(mfaToken, code, keep);
      setUser(signedIn);
      return signedIn;
    },
    [keep],
  );

  const browserSignIn = useCallback(async () => {
    const signedIn = await runBrowserSignIn(hostRef.current, keep);
    setUser(signedIn);
    return signedIn;
  }, [keep]);

  const signOut = useCallback(async () => {
    setUser(null);
    await tokenStore.clear();
  }, []);

  const value = useMemo<AuthState>(
    () => ({
      user,
      ready,
      signIn,
      completeMfa,
      browserSignIn,
      signOut,
      openSignIn: () => setDialogOpen(true),
      sessionOnly,
      dismissSessionOnly: () => setSessionOnly(false),
    }),
    [user, ready, signIn, completeMfa, browserSignIn, signOut, sessionOnly],
  );

  return (
    <AuthContext.Provider value={value}>
      {children}
      {dialogOpen && <SignInDialog onClose={() => setDialogOpen(false)} />}
    </AuthContext.Provider>
  );
}

export function useAuth(): AuthState {
  return useContext(AuthContext);
}
