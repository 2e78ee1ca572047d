import { cleanup, fireEvent, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { tokenStore } from '../../bridge/tokenStore';
import { DriveCard } from '../../shell/home/DriveCard';
import { DriveView } from '../../shell/home/DriveView';
import { renderInSession } from '../testSession';
import { installFakeServer, json, type FakeServer } from '../testServer';
import { OPEN_FAILED } from './drive';
import { useDrive } from './useDrive';

vi.mock('../../bridge/tokenStore', async () => (await import('../testServer')).tokenStoreModule());

const tokens = tokenStore as unknown as { token: string | null };
let server: FakeServer;
const openFile = vi.fn(async (_content: unknown, _name: string) => {});

function Drive() {
  const drive = useDrive(openFile);
  return (
    <>
      <DriveCard drive={drive} onShowDrive={() => {}} />
      <DriveView drive={drive} />
    </>
  );
}

// 30 entries, 4 of them spreadsheets: 26 PDFs, of which the first 24 are kept.
const FILES = Array.from({ length: 30 }, (_, index) =>
  index % 7 === 3
    ? {
        id: `s${index}`,
        name: `sheet${index}.xlsx`,
        size: 10,
        mimeType: 'application/vnd.ms-excel',
      }
    : { id: `f${index}`, name: `doc${index}.pdf`, size: 1536 * (index + 1), mimeType: '' },
);

/** The file buttons of a section: those named by a tooltip ("All files →" has none). */
const files = (section: { getAllByRole(role: 'button'): HTMLElement[] }) =>
  section.getAllByRole('button').filter((button) => button.title !== '');
const card = () => within(screen.getByRole('heading', { name: 'Drive' }).closest('section')!);
const view = () => within(screen.getByRole('heading', { name: 'Your Drive' }).closest('section')!);

beforeEach(() => {
  server = installFakeServer();
  tokens.token = 'tok';
  server.on('GET /storage/recent', () => json(200, { files: FILES }));
});
afterEach(cleanup);

describe('drive on the home screen', () => {
  it('lists 4 rows on the card and every kept PDF in the view, with sizes', async () => {
    await renderInSession(server, <Drive />);
    await view().findByText('doc0.pdf');
    expect(files(card()).map((row) => row.title)).toEqual([
      'doc0.pdf',
      'doc1.pdf',
      'doc2.pdf',
      // The fourth entry is a spreadsheet.
      'doc4.pdf',
    ]);
    const listed = files(view()).map((file) => file.title);
    expect(listed).toEqual(
      FILES.filter((file) => file.name.endsWith('.pdf'))
        .slice(0, 24)
        .map((file) => file.name),
    );
    expect(card().getByText('2 KB')).toBeTruthy();
  });

  it('opens a file through its signed link, named as in the drive', async () => {
    server.on('GET /storage/files/f1/download-url', () =>
      json(200, { url: 'http://127.0.0.1:9000/o/f1?sig=1' }),
    );
    let deliver!: (response: Response) => void;
    server.on('GET http://127.0.0.1:9000/o/f1', () => new Promise((done) => (deliver = done)));
    await renderInSession(server, <Drive />);
    fireEvent.click(await card().findByTitle('doc1.pdf'));
    await waitFor(() => expect(card().getByText('Opening…')).toBeTruthy());
    expect(
      view()
        .getAllByRole('button')
        .every((button) => (button as HTMLButtonElement).disabled),
    ).toBe(true);
    deliver(new Response('%PDF-1.7'));
    await waitFor(() => expect(openFile).toHaveBeenCalled());
    const [content, name] = openFile.mock.calls[0]!;
    expect(name).toBe('doc1.pdf');
    expect(new TextDecoder().decode(content as ArrayBuffer)).toBe('%PDF-1.7');
    await waitFor(() => expect(card().queryByText('Opening…')).toBeNull());
  });

  it('says the opening failed in the view only, and opens nothing', async () => {
    server.on('GET /storage/files/f0/download-url', () =>
      json(200, { url: 'http://127.0.0.1:9000/o/f0?sig=expired' }),
    );
    server.on('GET http://127.0.0.1:9000/o/f0', () => new Response('expired', { status: 403 }));
    await renderInSession(server, <Drive />);
    fireEvent.click(await view().findByTitle('doc0.pdf'));
    expect((await view().findByRole('alert')).textContent).toBe(OPEN_FAILED);
    expect(card().queryByRole('alert')).toBeNull();
    expect(openFile).not.toHaveBeenCalled();
  });

  it('shows an empty drive when the list is refused', async () => {
    server.on('GET /storage/recent', () => json(500, { message: 'Down.' }));
    await renderInSession(server, <Drive />);
    expect(await view().findByText('No PDFs in your Drive yet.')).toBeTruthy();
  });
});
