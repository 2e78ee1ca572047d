export { AccountArea, initialsOf, SessionOnlyNote } from './AccountArea';
export { AuthProvider, useAuth, type AuthProviderProps, type AuthState } from './AuthProvider';
export { SignInDialog } from './SignInDialog';
export type { User } from './session';
