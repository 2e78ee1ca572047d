import { act, cleanup, fireEvent, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { renderToolPanel } from '../dock/testPanel';
import {
  deferred,
  installTestHost,
  testDocument,
  type TestHost,
  stubDocumentStore,
} from '../dock/testHost';
import { partPath } from './splitFiles';

vi.mock('../../shell/store', () => ({ useDocument: vi.fn() }));

let host: TestHost;
let replace: ReturnType<typeof vi.fn>;
let existing: Set<string>;
let nextBlob: number;

beforeEach(() => {
  existing = new Set();
  nextBlob = 100;
  host = installTestHost({
    pdf_count_pages: () => 5,
    dialog_open: () => '/out',
    path_exists: ({ path }) => existing.has(String(path)),
    pdf_extract_pages: () => ({ id: nextBlob++, size: 1 }),
    blob_write_path: () => null,
    blob_release: () => null,
    open_path: () => null,
  });
  replace = stubDocumentStore();
});

afterEach(cleanup);

async function open(name = 'Report.PDF') {
  renderToolPanel('split-pdf', testDocument({ pages: 5, name, blobId: 20 }));
  return (await screen.findByLabelText('Ranges (1-5)')) as HTMLInputElement;
}

const button = (name: string | RegExp) => screen.getByRole('button', { name }) as HTMLButtonElement;
const splitButton = () => button(/^Split into/);
const planLine = () => screen.queryByText(/^Will create/)?.textContent ?? null;
const written = () => host.calls('blob_write_path').map(({ path }) => path);

describe('the split panel’s settings', () => {
  it('counts the pages and offers the whole document as one range', async () => {
    const field = await open();
    expect(field.value).toBe('1-5');
    expect(field.placeholder).toBe('e.g. 1-2, 3-5, 6');
    expect(host.calls('pdf_count_pages')).toEqual([{ id: 20 }]);
    expect(screen.getByRole('group', { name: 'Split by' })).toBeTruthy();
    expect(button('Ranges').getAttribute('aria-pressed')).toBe('true');
    expect(planLine()).toBe('Will create 1 PDF.');
    expect(splitButton().textContent).toBe('Split into 1 file');
    expect(splitButton().disabled).toBe(false);
  });

  it.each([
    ['1-2, 3-5', 'Will create 2 PDFs.', 'Split into 2 files'],
    ['3-1', 'Will create 1 PDF.', 'Split into 1 file'],
    ['0, 99', 'Will create 2 PDFs.', 'Split into 2 files'],
    ['abc, 5', 'Will create 1 PDF.', 'Split into 1 file'],
    ['abc', null, 'Split into files'],
    ['', null, 'Split into files'],
  ])('ranges %j: %s / %s', async (text, line, label) => {
    const field = await open();
    fireEvent.change(field, { target: { value: text } });
    expect(planLine()).toBe(line);
    expect(splitButton().textContent).toBe(label);
    expect(splitButton().disabled).toBe(line === null);
  });

  it.each([
    ['1', 'Will create 5 PDFs.', 1],
    ['2', 'Will create 3 PDFs.', 2],
    ['5', 'Will create 1 PDF.', 5],
    ['0', 'Will create 5 PDFs.', 1],
    ['-3', 'Will create 5 PDFs.', 1],
  ])('every N with %j pages per file: %s', async (typed, line, kept) => {
    await open();
    fireEvent.click(button('Every N'));
    expect(screen.queryByLabelText(/^Ranges/)).toBeNull();
    const perFile = screen.getByLabelText('Pages per file') as HTMLInputElement;
    expect(perFile.value).toBe('1');
    expect(perFile.min).toBe('1');
    expect(perFile.max).toBe('5');
    fireEvent.change(perFile, { target: { value: typed } });
    expect(planLine()).toBe(line);
    fireEvent.blur(perFile);
    expect(perFile.value).toBe(String(kept));
  });

  it('lets “Pages per file” be cleared and typed afresh', async () => {
    await open();
    fireEvent.click(button('Every N'));
    const perFile = screen.getByLabelText('Pages per file') as HTMLInputElement;
    // Backspace over the 1, then 4 and 0.
    for (const typed of ['', '4', '40']) {
      fireEvent.change(perFile, { target: { value: typed } });
      expect(perFile.value).toBe(typed);
    }
    expect(planLine()).toBe('Will create 1 PDF.');
    fireEvent.change(perFile, { target: { value: '2' } });
    expect(planLine()).toBe('Will create 3 PDFs.');
  });

  it('makes one file per page with “Each page”', async () => {
    await open();
    fireEvent.click(button('Each page'));
    expect(screen.queryByRole('textbox')).toBeNull();
    expect(screen.queryByRole('spinbutton')).toBeNull();
    expect(planLine()).toBe('Will create 5 PDFs.');
    expect(splitButton().textContent).toBe('Split into 5 files');
  });

  it('cannot split, and says nothing, when the pages cannot be counted', async () => {
    host.answer('pdf_count_pages', () => {
      throw new Error('[parse] no header');
    });
    renderToolPanel('split-pdf', testDocument());
    await waitFor(() => expect(host.calls('pdf_count_pages')).toHaveLength(1));
    const field = screen.getByLabelText('Ranges') as HTMLInputElement;
    expect(field.value).toBe('');
    fireEvent.change(field, { target: { value: '1-2' } });
    expect(planLine()).toBeNull();
    expect(splitButton().textContent).toBe('Split into files');
    expect(splitButton().disabled).toBe(true);
    expect(screen.queryByRole('alert')).toBeNull();
  });
});

describe('splitting', () => {
  it('writes each part in turn to the chosen folder, then offers the folder and another run', async () => {
    const field = await open('Report.PDF');
    fireEvent.change(field, { target: { value: '1-2, 3' } });
    fireEvent.click(splitButton());
    expect(await screen.findByText('Saved 2 PDFs.')).toBeTruthy();

    expect(host.calls('dialog_open')).toEqual([{ multiple: false, directory: true, filters: [] }]);
    expect(host.calls('pdf_extract_pages')).toEqual([
      { id: 20, indices: [0, 1] },
      { id: 20, indices: [2] },
    ]);
    expect(written()).toEqual(['/out/Report (1) p1-2.pdf', '/out/Report (2) p3.pdf']);
    expect(host.calls('blob_write_path').map(({ id }) => id)).toEqual([100, 101]);
    expect(host.calls('blob_release')).toEqual([{ id: 100 }, { id: 101 }]);
    // Strictly one after another: each part is written before the next is made.
    expect(host.sequence().filter((cmd) => cmd !== 'path_exists')).toEqual([
      'pdf_count_pages',
      'dialog_open',
      'pdf_extract_pages',
      'blob_write_path',
      'blob_release',
      'pdf_extract_pages',
      'blob_write_path',
      'blob_release',
    ]);
    expect(replace).not.toHaveBeenCalled();

    fireEvent.click(button('Show in folder'));
    expect(host.calls('open_path')).toEqual([{ path: '/out' }]);
    fireEvent.click(button('Run again'));
    expect((screen.getByLabelText('Ranges (1-5)') as HTMLInputElement).value).toBe('1-2, 3');
  });

  it('says “Saved 1 PDF.” for a single part', async () => {
    await open('Memo.pdf');
    fireEvent.click(splitButton());
    expect(await screen.findByText('Saved 1 PDF.')).toBeTruthy();
    expect(written()).toEqual(['/out/Memo (1) p1-5.pdf']);
  });

  it('does nothing when the folder dialog is cancelled', async () => {
    host.answer('dialog_open', () => null);
    await open();
    fireEvent.click(splitButton());
    await waitFor(() => expect(host.calls('dialog_open')).toHaveLength(1));
    await act(async () => {});
    expect(host.calls('pdf_extract_pages')).toEqual([]);
    expect(splitButton().disabled).toBe(false);
  });

  it('shows a spinner while writing, and stops at the first failure keeping what was written', async () => {
    const second = deferred<unknown>();
    let writes = 0;
    host.answer('blob_write_path', () => (++writes === 2 ? second.promise : null));
    await open();
    fireEvent.click(button('Each page'));
    fireEvent.click(splitButton());
    await waitFor(() => expect(writes).toBe(2));
    expect(splitButton().disabled).toBe(true);
    expect(splitButton().querySelector('.spinner')).not.toBeNull();

    await act(async () => second.reject(new Error('Could not save the file.')));
    expect((await screen.findByRole('alert')).textContent).toBe('Could not split the PDF.');
    expect(written()).toEqual(['/out/Report (1) p1.pdf', '/out/Report (2) p2.pdf']);
    expect(host.calls('pdf_extract_pages')).toHaveLength(2);
    expect(host.calls('blob_release')).toHaveLength(2);
    expect(screen.queryByText(/^Saved/)).toBeNull();
  });
});

describe('files already in the folder', () => {
  async function splitEachPage() {
    await open();
    fireEvent.click(button('Each page'));
    fireEvent.click(splitButton());
    return screen.findByRole('dialog', { name: 'Replace existing files?' });
  }

  it('asks once before replacing, and writes nothing when the answer is Cancel', async () => {
    existing.add('/out/Report (2) p2.pdf');
    existing.add('/out/Report (4) p4.pdf');
    const dialog = await splitEachPage();
    expect(dialog.textContent).toContain(
      '2 of these files are already in this folder. Replacing them cannot be undone.',
    );
    expect(dialog.textContent).toContain('Report (2) p2.pdf');
    expect(dialog.textContent).toContain('Report (4) p4.pdf');
    expect(host.calls('path_exists')).toHaveLength(5);

    fireEvent.click(button('Cancel'));
    expect(screen.queryByRole('dialog')).toBeNull();
    await act(async () => {});
    expect(host.calls('pdf_extract_pages')).toEqual([]);
    expect(written()).toEqual([]);
    expect(screen.queryByText(/^Saved/)).toBeNull();
  });

  it('replaces them all after one answer', async () => {
    existing.add('/out/Report (1) p1.pdf');
    const dialog = await splitEachPage();
    expect(dialog.textContent).toContain(
      '“Report (1) p1.pdf” is already in this folder. Replacing it cannot be undone.',
    );
    fireEvent.click(button('Replace'));
    expect(await screen.findByText('Saved 5 PDFs.')).toBeTruthy();
    expect(written()).toHaveLength(5);
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('writes nothing when it cannot tell whether a file is there', async () => {
    host.answer('path_exists', () => {
      throw new Error('The desktop host is not available.');
    });
    await open();
    fireEvent.click(splitButton());
    expect((await screen.findByRole('alert')).textContent).toBe('Could not split the PDF.');
    expect(written()).toEqual([]);
  });
});

describe('partPath', () => {
  const part = { label: '3-4', indices: [2, 3] };
  it.each([
    ['/out', 'Report.PDF', 2, '/out/Report (2) p3-4.pdf'],
    ['/out/', 'Report.pdf', 1, '/out/Report (1) p3-4.pdf'],
    ['/', 'a.pdf', 1, '/a (1) p3-4.pdf'],
    ['/out', 'notes.pdf.pdf', 1, '/out/notes.pdf (1) p3-4.pdf'],
    ['/out', 'scan', 3, '/out/scan (3) p3-4.pdf'],
  ])('%j with %j as part %d is %j', (folder, name, k, path) => {
    expect(partPath(folder, name, k, part)).toBe(path);
  });
});
