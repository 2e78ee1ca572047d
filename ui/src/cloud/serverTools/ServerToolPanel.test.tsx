import { act, cleanup, fireEvent, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { saveBytesAs } from '../../bridge/dialogs';
import { tokenStore } from '../../bridge/tokenStore';
import { fakeDocument, renderInSession } from '../testSession';
import { installFakeServer, json, type FakeServer } from '../testServer';
import { toolById } from '../../tools/registry';
import { ServerToolPanel } from './ServerToolPanel';

vi.mock('../../bridge/tokenStore', async () => (await import('../testServer')).tokenStoreModule());
vi.mock('../../bridge/blobs', () => ({
  getBlobBytes: async () => new Uint8Array([37, 80]).buffer,
}));
vi.mock('../../bridge/dialogs', () => ({ saveBytesAs: vi.fn() }));

const tokens = tokenStore as unknown as { token: string | null };
const save = vi.mocked(saveBytesAs);
let server: FakeServer;

beforeEach(() => {
  server = installFakeServer();
  tokens.token = 'tok';
});
afterEach(cleanup);

const runButton = (name: string) => screen.getByRole('button', { name }) as HTMLButtonElement;
const parts = (index: number) => server.sent[index]?.body as FormData;

describe('server tool panel', () => {
  it('runs a queued tool through its stages, saves the result and opens it', async () => {
    save.mockResolvedValue('/home/ann/Guide.txt');
    server.on('POST /convert/jobs/pdf-to-text', () => json(200, { jobId: 'j1' }));
    server.on('GET /convert/jobs/j1', () => json(200, { status: 'finished' }));
    // Newer routes win, so the result's path is set up after the status path it starts with.
    server.on('GET /convert/jobs/j1/result', () => new Response('text of the guide'));
    await renderInSession(
      server,
      <ServerToolPanel tool={toolById('pdf-to-text')} doc={fakeDocument()} onClose={() => {}} />,
    );
    fireEvent.click(runButton('Extract text'));
    await screen.findByText('Queued…');
    await screen.findByText('Saved as Guide.txt and opened.', {}, { timeout: 5000 });
    expect(save).toHaveBeenCalledWith(expect.anything(), 'Guide.txt', 'txt');
    expect(new TextDecoder().decode(save.mock.calls[0]![0] as ArrayBuffer)).toBe(
      'text of the guide',
    );
    expect(server.sent.find((sent) => sent.path.includes('/result'))?.path).toBe(
      '/convert/jobs/j1/result?tool=pdf-to-text',
    );
    expect(server.hostCalls('open_file')).toEqual([{ path: '/home/ann/Guide.txt' }]);
    fireEvent.click(runButton('Run again'));
    expect(runButton('Extract text')).toBeTruthy();
  });

  it('leaves the form without an error when the save dialog is cancelled', async () => {
    save.mockResolvedValue(null);
    server.on('POST /convert/protect', () => new Response('%PDF'));
    await renderInSession(
      server,
      <ServerToolPanel tool={toolById('protect-pdf')} doc={fakeDocument()} onClose={() => {}} />,
    );
    fireEvent.change(screen.getByLabelText('Password'), { target: { value: 's3cret' } });
    fireEvent.click(runButton('Protect'));
    await waitFor(() => expect(save).toHaveBeenCalledWith(expect.anything(), 'Guide.pdf', 'pdf'));
    await waitFor(() => expect(runButton('Protect').disabled).toBe(false));
    expect(screen.queryByRole('alert')).toBeNull();
    expect(parts(server.sent.length - 1).get('password')).toBe('s3cret');
    expect(server.hostCalls('open_file')).toEqual([]);
  });

  it('refuses to protect without a password and sends nothing', async () => {
    await renderInSession(
      server,
      <ServerToolPanel tool={toolById('protect-pdf')} doc={fakeDocument()} onClose={() => {}} />,
    );
    const before = server.sent.length;
    fireEvent.click(runButton('Protect'));
    expect(screen.getByRole('alert').textContent).toBe('Enter a password to protect the PDF.');
    expect(server.sent.length).toBe(before);
  });

  it('starts unlock with the opening password and sends an emptied field as it is', async () => {
    save.mockResolvedValue(null);
    server.on('POST /convert/unlock', () => new Response('%PDF'));
    await renderInSession(
      server,
      <ServerToolPanel
        tool={toolById('unlock-pdf')}
        doc={fakeDocument({ password: 'opened-with' })}
        onClose={() => {}}
      />,
    );
    const field = screen.getByLabelText('Password (if the PDF has one)') as HTMLInputElement;
    expect(field.value).toBe('opened-with');
    fireEvent.change(field, { target: { value: '' } });
    fireEvent.click(runButton('Unlock'));
    await waitFor(() => expect(save).toHaveBeenCalled());
    expect(parts(server.sent.length - 1).get('password')).toBe('');
  });

  it.each([
    [
      'the server’s sentence',
      json(422, { message: 'This PDF is damaged.' }),
      'This PDF is damaged.',
    ],
    [
      'its own sentence',
      new Response('', { status: 500 }),
      'We could not process this file. Please try again.',
    ],
  ])('shows %s when a sync tool is refused', async (_case, answer, sentence) => {
    server.on('POST /convert/protect', () => answer);
    await renderInSession(
      server,
      <ServerToolPanel tool={toolById('protect-pdf')} doc={fakeDocument()} onClose={() => {}} />,
    );
    fireEvent.change(screen.getByLabelText('Password'), { target: { value: 'pw' } });
    fireEvent.click(runButton('Protect'));
    expect((await screen.findByRole('alert')).textContent).toBe(sentence);
    expect(save).not.toHaveBeenCalled();
  });

  it('opens the sign-in dialog when the server answers 401', async () => {
    server.on('POST /convert/jobs/ocr-pdf', () => json(401, {}));
    await renderInSession(
      server,
      <ServerToolPanel tool={toolById('ocr-pdf')} doc={fakeDocument()} onClose={() => {}} />,
    );
    await act(async () => fireEvent.click(runButton('Make searchable')));
    expect(await screen.findByRole('dialog', { name: 'Sign in' })).toBeTruthy();
  });

  it('asks a signed-out user to sign in first', async () => {
    tokens.token = null;
    await renderInSession(
      server,
      <ServerToolPanel tool={toolById('pdf-to-word')} doc={fakeDocument()} onClose={() => {}} />,
      null,
    );
    expect(
      screen.getByText('This tool runs in the Parvelo cloud, so it needs your account.'),
    ).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Sign in' }));
    expect(screen.getByRole('dialog', { name: 'Sign in' })).toBeTruthy();
  });
});
