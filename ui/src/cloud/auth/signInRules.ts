// The sign-in dialog's rules that need no screen: field checks, the remembered address and the
// six code boxes.

export const MIN_PASSWORD_LENGTH = 4;
export const CODE_LENGTH = 6;
export const REMEMBERED_EMAIL_KEY = 'pv:si:email';

export const INVALID_EMAIL = 'Enter a valid email address.';
export const SHORT_PASSWORD = `Password must be at least ${MIN_PASSWORD_LENGTH} characters.`;

/** Something, an at sign, something, a dot, something: the server checks the rest. */
export function isValidEmail(text: string): boolean {
  return /\S+@\S+\.\S+/.test(text.trim());
}

export function isValidPassword(text: string): boolean {
  return text.length >= MIN_PASSWORD_LENGTH;
}

// Local storage may be unavailable; the address is a convenience, so failures are ignored.
export function rememberedEmail(storage: Storage = window.localStorage): string | null {
  try {
    return storage.getItem(REMEMBERED_EMAIL_KEY);
  } catch {
    return null;
  }
}

export function rememberEmail(
  email: string,
  remember: boolean,
  storage: Storage = window.localStorage,
): void {
  try {
    if (remember) storage.setItem(REMEMBERED_EMAIL_KEY, email.trim());
    else storage.removeItem(REMEMBERED_EMAIL_KEY);
  } catch {
    // Nothing to do: the field simply starts empty next time.
  }
}

/** The code and the box that has the focus after a change. */
export interface CodeState {
  readonly code: string;
  readonly focus: number;
}

const lastBox = CODE_LENGTH - 1;
const digitsOf = (text: string) => text.replace(/\D/g, '');

/** Text typed into box `box`: its digits replace the code from there on. */
export function typeIntoBox(code: string, box: number, typed: string): CodeState {
  const digits = digitsOf(typed);
  if (digits === '') return { code, focus: box };
  return {
    code: (code.slice(0, box) + digits).slice(0, CODE_LENGTH),
    focus: Math.min(box + digits.length, lastBox),
  };
}

/** Backspace in box `box`: a filled box loses its digit, an empty one the digit before it. */
export function backspaceInBox(code: string, box: number): CodeState {
  if (box < code.length) return { code: code.slice(0, box), focus: box };
  if (box === 0) return { code, focus: 0 };
  return { code: code.slice(0, box - 1), focus: box - 1 };
}

/** A paste anywhere: its first six digits become the whole code. */
export function pasteCode(pasted: string): CodeState {
  const code = digitsOf(pasted).slice(0, CODE_LENGTH);
  return { code, focus: Math.min(code.length, lastBox) };
}

/** The left and right arrows walk the boxes without wrapping. */
export function arrowFrom(box: number, key: 'ArrowLeft' | 'ArrowRight'): number {
  return key === 'ArrowLeft' ? Math.max(0, box - 1) : Math.min(lastBox, box + 1);
}
