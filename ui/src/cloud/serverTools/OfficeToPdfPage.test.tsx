import { cleanup, fireEvent, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { putBlob } from '../../bridge/blobs';
import { tokenStore } from '../../bridge/tokenStore';
import { renderInSession } from '../testSession';
import { installFakeServer, json, type FakeServer } from '../testServer';
import { excelToPdf, wordToPdf } from './officeTools';
import { OfficeToPdfPage } from './OfficeToPdfPage';

vi.mock('../../bridge/tokenStore', async () => (await import('../testServer')).tokenStoreModule());
vi.mock('../../bridge/blobs', () => ({ putBlob: vi.fn() }));

const tokens = tokenStore as unknown as { token: string | null };
let server: FakeServer;

beforeEach(() => {
  server = installFakeServer();
  tokens.token = 'tok';
  vi.mocked(putBlob).mockImplementation(async (bytes) => ({
    id: 9,
    size: (bytes as ArrayBuffer).byteLength,
  }));
  server.hostAnswers.dialog_open = () => '/home/ann/report.docx';
  // 1536 bytes of "document".
  server.on('POST ipc://localhost/read_file', () => new Response(new Uint8Array(1536)));
});
afterEach(cleanup);

describe('office to PDF page', () => {
  it('converts the chosen file under a new key each run and opens the PDF', async () => {
    const openResult = vi.fn(async () => {});
    let answer = 0;
    server.on('POST /convert/office-to-pdf', () =>
      ++answer === 1 ? json(503, { message: 'Busy, try again.' }) : new Response('%PDF'),
    );
    await renderInSession(server, <OfficeToPdfPage tool={wordToPdf} openResult={openResult} />);
    fireEvent.click(screen.getByRole('button', { name: /Choose a Word file/ }));
    await screen.findByText('report.docx');
    expect(screen.getByText('2 KB')).toBeTruthy();
    expect(server.hostCalls('dialog_open')[0]).toMatchObject({
      filters: [{ name: 'Word', extensions: ['docx'] }],
    });
    const run = screen.getByRole('button', { name: 'Word to PDF' });
    fireEvent.click(run);
    expect((await screen.findByRole('alert')).textContent).toBe('Busy, try again.');
    fireEvent.click(run);
    await waitFor(() => expect(openResult).toHaveBeenCalledWith({ id: 9, size: 4 }, 'report.pdf'));
    const keys = server.sent
      .filter((sent) => sent.path === '/convert/office-to-pdf')
      .map((sent) => sent.headers.get('Idempotency-Key'));
    expect(keys).toHaveLength(2);
    expect(keys[0]).toMatch(/^[0-9a-f-]{36}$/);
    expect(keys[0]).not.toBe(keys[1]);
    fireEvent.click(screen.getByRole('button', { name: 'Change' }));
    expect(screen.getByRole('button', { name: /Choose a Word file/ })).toBeTruthy();
  });

  it('asks a signed-out user to sign in', async () => {
    tokens.token = null;
    await renderInSession(
      server,
      <OfficeToPdfPage tool={excelToPdf} openResult={async () => {}} />,
      null,
    );
    expect(
      screen.getByText('This tool runs in the Parvelo cloud and needs your account.'),
    ).toBeTruthy();
  });
});
