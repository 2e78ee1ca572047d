import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { tokenStore } from '../../bridge/tokenStore';
import { installFakeServer, json, sentJson, WEB_ORIGIN, type FakeServer } from '../testServer';
import { AccountArea, SessionOnlyNote } from './AccountArea';
import { AuthProvider, useAuth } from './AuthProvider';
import type { BrowserSignInHost } from './session';
import { REMEMBERED_EMAIL_KEY } from './signInRules';

vi.mock('../../bridge/tokenStore', async () => (await import('../testServer')).tokenStoreModule());

const tokens = tokenStore as unknown as ReturnType<typeof import('../testServer').memoryTokenStore>;
const ANN = { email: 'ann@example.com', name: 'ann lee' };
let server: FakeServer;

function OpenButton() {
  const { openSignIn } = useAuth();
  return (
    <button type="button" onClick={openSignIn}>
      open
    </button>
  );
}

function renderDialog(host?: BrowserSignInHost) {
  render(
    <AuthProvider host={host}>
      <AccountArea />
      <SessionOnlyNote />
      <OpenButton />
    </AuthProvider>,
  );
  fireEvent.click(screen.getByRole('button', { name: 'open' }));
  return screen.getByRole('dialog', { name: 'Sign in' });
}

/** The dialog's own button of that name (the title bar has a "Sign in" too). */
const button = (name: string) =>
  within(screen.getByRole('dialog')).getByRole('button', { name }) as HTMLButtonElement;

const field = (name: string) => screen.getByLabelText(name) as HTMLInputElement;
const type = (name: string, value: string) => fireEvent.change(field(name), { target: { value } });

beforeEach(() => {
  server = installFakeServer();
  tokens.token = null;
  tokens.kept = 'credential-store';
  window.localStorage.clear();
});

afterEach(cleanup);

describe('sign-in dialog', () => {
  it('signs in with a password, remembers the address and shows the account', async () => {
    server.on('POST /auth/desktop/login', () => json(200, { token: 'tok', user: ANN }));
    renderDialog();
    expect(document.activeElement).toBe(field('Email'));
    type('Email', '  ann@example.com ');
    type('Password', 'hunter22');
    fireEvent.click(screen.getByRole('checkbox', { name: 'Remember my email' }));
    fireEvent.click(button('Sign in'));
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    expect(sentJson(server.sent[0])).toEqual({ email: 'ann@example.com', password: 'hunter22' });
    expect(server.sent[0]?.headers.has('Authorization')).toBe(false);
    expect(tokens.token).toBe('tok');
    expect(window.localStorage.getItem(REMEMBERED_EMAIL_KEY)).toBe('ann@example.com');
    expect(screen.getByText('AN')).toBeTruthy();
    expect(screen.getByText('ann@example.com')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Sign out' }));
    await waitFor(() => expect(tokens.token).toBeNull());
    expect(screen.getByRole('button', { name: 'Sign in' })).toBeTruthy();
  });

  it('checks both fields on submit and sends nothing while either is invalid', async () => {
    renderDialog();
    type('Email', 'ann@example');
    type('Password', 'abc');
    fireEvent.submit(field('Password'));
    expect(screen.getByText('Enter a valid email address.')).toBeTruthy();
    expect(screen.getByText('Password must be at least 4 characters.')).toBeTruthy();
    expect(server.sent).toEqual([]);
  });

  it('shows the server’s sentence, or its own, when the sign-in is refused', async () => {
    server.on('POST /auth/desktop/login', () =>
      json(401, { message: ['Wrong email or password.'] }),
    );
    renderDialog();
    type('Email', 'a@b.c');
    type('Password', 'abcd');
    fireEvent.click(button('Sign in'));
    expect((await screen.findByRole('alert')).textContent).toBe('Wrong email or password.');
    server.on('POST /auth/desktop/login', () => new Response('', { status: 500 }));
    fireEvent.click(button('Sign in'));
    await waitFor(() => expect(screen.getByRole('alert').textContent).toBe('Could not sign in.'));
  });

  it('cannot be closed while a request runs', async () => {
    let answer!: (response: Response) => void;
    server.on('POST /auth/desktop/login', () => new Promise<Response>((r) => (answer = r)));
    const dialog = renderDialog();
    type('Email', 'a@b.c');
    type('Password', 'abcd');
    fireEvent.click(button('Sign in'));
    await screen.findByText('Signing in…');
    expect((screen.getByRole('button', { name: 'Close' }) as HTMLButtonElement).disabled).toBe(
      true,
    );
    fireEvent.keyDown(dialog, { key: 'Escape' });
    expect(screen.getByRole('dialog')).toBeTruthy();
    await act(async () => answer(json(401, {})));
    fireEvent.keyDown(dialog, { key: 'Escape' });
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('asks for the second step and submits a pasted code at once', async () => {
    window.localStorage.setItem(REMEMBERED_EMAIL_KEY, 'ann@example.com');
    server.on('POST /auth/desktop/login', () => json(200, { mfaRequired: true, mfaToken: 'm1' }));
    server.on('POST /auth/desktop/mfa', (request) =>
      (sentJson(request) as { code: string }).code === '123456'
        ? json(200, { token: 'tok', user: ANN })
        : json(401, {}),
    );
    renderDialog();
    expect(field('Email').value).toBe('ann@example.com');
    type('Password', 'abcd');
    fireEvent.click(button('Sign in'));
    await screen.findByText('Two-step verification');
    expect(document.activeElement).toBe(field('Digit 1'));
    // Pasted into any box, the digits become the whole code.
    fireEvent.paste(field('Digit 3'), { clipboardData: { getData: () => '12 34 56' } });
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    expect(sentJson(server.sent[1])).toEqual({ mfaToken: 'm1', code: '123456' });
    expect(window.localStorage.getItem(REMEMBERED_EMAIL_KEY)).toBe('ann@example.com');
  });

  it('shows the fallback for a refused code, and Back forgets the step', async () => {
    server.on('POST /auth/desktop/login', () => json(200, { mfaRequired: true, mfaToken: 'm1' }));
    server.on('POST /auth/desktop/mfa', () => json(400, {}));
    renderDialog();
    type('Email', 'a@b.c');
    type('Password', 'abcd');
    fireEvent.click(button('Sign in'));
    await screen.findByText('Two-step verification');
    const verify = screen.getByRole('button', { name: 'Verify' }) as HTMLButtonElement;
    type('Digit 1', '12345');
    expect(verify.disabled).toBe(true);
    type('Digit 6', '9');
    expect((await screen.findByRole('alert')).textContent).toBe('Invalid code.');
    fireEvent.click(screen.getByRole('button', { name: 'Back' }));
    expect(screen.getByText('Sign in to Parvelo')).toBeTruthy();
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('signs in through the browser and says once that the sign-in lasts this session', async () => {
    tokens.kept = 'session';
    let callback: ((url: string) => void) | null = null;
    const host: BrowserSignInHost = {
      startBrowserLoopback: async () => 50000,
      onBrowserCallback: (handler) => {
        callback = handler;
        return () => {
          callback = null;
        };
      },
      openExternalUrl: async (url) => {
        const state = new URL(url).searchParams.get('state');
        setTimeout(() => callback?.(`http://127.0.0.1:50000/?code=c1&state=${state}`), 0);
      },
      webOrigin: async () => WEB_ORIGIN,
    };
    server.on('POST /auth/desktop/exchange', () => json(200, { token: 'tok', user: ANN }));
    renderDialog(host);
    fireEvent.click(screen.getByRole('button', { name: 'Sign in with Google or Microsoft' }));
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    expect((sentJson(server.sent[0]) as { code: string }).code).toBe('c1');
    expect(screen.getByText(/kept for this session only/)).toBeTruthy();
  });
});
