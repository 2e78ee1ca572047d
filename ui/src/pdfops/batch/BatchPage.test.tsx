import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installTestHost, type TestHost } from '../dock/testHost';
import { BatchPage } from './BatchPage';

let host: TestHost;
let existing: Set<string>;

// Two different folders each hold a "Contract.pdf"; "broken.pdf" cannot be read.
const PAGES: Record<string, number> = {
  '/in/Contract.pdf': 3,
  '/old/Contract.pdf': 5,
  '/in/Form.pdf': 2,
  '/in/Plain.pdf': 1,
};

beforeEach(() => {
  existing = new Set();
  let nextBlob = 100;
  const pagesOf = new Map<number, number>();
  const made = () => ({ id: nextBlob++, size: 1 });
  host = installTestHost({
    dialog_open: ({ directory }) => (directory ? '/out' : null),
    blob_read_path: ({ path }) => {
      const pages = PAGES[path as string];
      if (pages === undefined) throw new Error(`[io] ${String(path)}: could not be read`);
      const blob = made();
      pagesOf.set(blob.id, pages);
      return blob;
    },
    pdf_count_pages: ({ id }) => pagesOf.get(id as number),
    blob_release: () => null,
    path_exists: ({ path }) => existing.has(path as string),
    blob_write_path: ({ path }) => {
      existing.add(path as string);
      return null;
    },
    pdf_add_bates_numbers: ({ id, options }) => ({
      result: made(),
      next: (options as { start: number }).start + pagesOf.get(id as number)!,
    }),
    pdf_flatten_form: ({ id }) =>
      pagesOf.get(id as number) === 1 ? { fields: 0, result: null } : { fields: 1, result: made() },
    open_path: () => null,
  });
  vi.spyOn(console, 'error').mockImplementation(() => {});
});

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

const button = (name: string | RegExp) => screen.getByRole('button', { name }) as HTMLButtonElement;
const field = (label: string) => screen.getByLabelText(label) as HTMLInputElement;

async function add(...paths: string[]) {
  host.answer('dialog_open', ({ directory }) => (directory ? '/out' : paths));
  fireEvent.click(button('Add PDFs'));
  await waitFor(() => expect(host.calls('dialog_open').length).toBeGreaterThan(0));
}

describe('the batch page', () => {
  it('numbers two same-named files apart, asks once before replacing, and reports', async () => {
    render(<BatchPage />);
    expect(button('Run').disabled).toBe(true);
    await add('/in/Contract.pdf', '/old/Contract.pdf');
    await screen.findByText('2 files selected.');
    fireEvent.change(screen.getByLabelText('Apply to every file'), { target: { value: 'bates' } });
    fireEvent.change(field('Prefix (optional)'), { target: { value: 'X' } });
    fireEvent.change(field('Digits'), { target: { value: '1' } });
    // Each entry counts its own pages: 3 + 5.
    const note = await screen.findByText(/This run will stamp/);
    expect(note.textContent).toBe('This run will stamp X1 to X8 across 8 pages in 2 files.');
    expect(screen.queryByText(/will not sort correctly/)).toBeNull();
    fireEvent.change(field('Start at'), { target: { value: '5' } });
    expect(
      screen.getByText(
        'The run passes 1 digits, so the numbers will not sort correctly. Use more digits.',
      ),
    ).toBeTruthy();
    fireEvent.change(field('Digits'), { target: { value: '4' } });

    existing.add('/out/Contract (bates).pdf');
    fireEvent.click(button('Run on 2 files'));
    await screen.findByRole('dialog', { name: 'Replace existing files?' });
    expect(host.calls('blob_write_path')).toEqual([]);
    fireEvent.click(button('Replace'));

    await screen.findByText('Processed 2 PDFs.');
    expect(host.calls('blob_write_path').map((call) => call.path)).toEqual([
      '/out/Contract (bates).pdf',
      '/out/Contract (bates) (2).pdf',
    ]);
    expect(host.calls('pdf_add_bates_numbers').map((call) => call.options)).toEqual([
      { prefix: 'X', digits: 4, start: 5 },
      { prefix: 'X', digits: 4, start: 8 },
    ]);
    fireEvent.click(button('Show in folder'));
    await waitFor(() => expect(host.calls('open_path')).toEqual([{ path: '/out' }]));

    fireEvent.click(button('Start over'));
    expect(button('Run').disabled).toBe(true);
    expect((screen.getByLabelText('Apply to every file') as HTMLSelectElement).value).toBe('bates');
    expect([
      field('Prefix (optional)').value,
      field('Digits').value,
      field('Start at').value,
    ]).toEqual(['X', '4', '5']);
  });

  it('adds nothing from a choice with an unreadable file', async () => {
    render(<BatchPage />);
    await add('/in/Contract.pdf', '/in/broken.pdf');
    await waitFor(() => expect(host.calls('blob_read_path')).toHaveLength(2));
    expect(screen.queryByText(/selected\./)).toBeNull();
    expect(button('Run').disabled).toBe(true);
  });

  it('stops at the file that fails, keeping what it wrote', async () => {
    render(<BatchPage />);
    await add('/in/Form.pdf', '/in/Plain.pdf', '/old/Contract.pdf');
    await screen.findByText('3 files selected.');
    fireEvent.change(screen.getByLabelText('Apply to every file'), {
      target: { value: 'flatten' },
    });
    fireEvent.click(button('Run on 3 files'));
    expect((await screen.findByRole('alert')).textContent).toBe(
      'Batch failed. Some files may not have been processed.',
    );
    expect(host.calls('blob_write_path').map((call) => call.path)).toEqual([
      '/out/Form (flattened).pdf',
    ]);
    expect(
      host
        .calls('blob_read_path')
        .map((call) => call.path)
        .slice(3),
    ).toEqual(['/in/Form.pdf', '/in/Plain.pdf']);
    expect(button('Run on 3 files').disabled).toBe(false);
  });

  it('writes nothing and says nothing when the folder dialog is cancelled', async () => {
    render(<BatchPage />);
    await add('/in/Plain.pdf');
    await screen.findByText('1 file selected.');
    host.answer('dialog_open', () => null);
    fireEvent.click(button('Run on 1 file'));
    await waitFor(() => expect(host.calls('dialog_open')).toHaveLength(2));
    expect(host.sequence()).not.toContain('path_exists');
    expect(host.calls('blob_write_path')).toEqual([]);
    expect(screen.queryByRole('alert')).toBeNull();
  });
});
