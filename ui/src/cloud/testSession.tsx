// Test support: an app-like tree with a signed-in (or signed-out) session over the fake server.
import { render, screen } from '@testing-library/react';
import type { ReactNode } from 'react';
import type { DocumentRecord } from '../shell/store';
import { AuthProvider, useAuth } from './auth';
import { json, type FakeServer } from './testServer';

export const ANN = { email: 'ann@example.com', name: 'Ann' };

/** A document record as the store hands it to panels; only what panels read is real. */
export function fakeDocument(overrides: Partial<DocumentRecord> = {}): DocumentRecord {
  return {
    id: 'doc-1',
    name: 'Guide.pdf',
    bytes: { id: 7, size: 4 },
    renderer: {} as DocumentRecord['renderer'],
    rev: 1,
    past: [],
    future: [],
    dirty: false,
    encrypted: false,
    isXfa: false,
    restricted: false,
    ...overrides,
  };
}

function SessionProbe() {
  const { ready, user } = useAuth();
  return <output data-testid="session">{ready ? (user?.email ?? 'nobody') : 'starting'}</output>;
}

/**
 * Renders `ui` in a session that starts with a stored token (set it in the token store first)
 * and that the server answers as `user`; resolves once the start-up check is over.
 */
export async function renderInSession(
  server: FakeServer,
  ui: ReactNode,
  user: typeof ANN | null = ANN,
) {
  server.on('POST /auth/desktop/refresh', () => json(200, {}));
  server.on('GET /auth/me', () => (user ? json(200, user) : json(401, {})));
  const result = render(
    <AuthProvider>
      <SessionProbe />
      {ui}
    </AuthProvider>,
  );
  const expected = user?.email ?? 'nobody';
  await screen.findByText(expected, { selector: 'output' });
  return result;
}
