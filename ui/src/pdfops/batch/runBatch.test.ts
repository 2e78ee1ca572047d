import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installTestHost, type TestHost } from '../dock/testHost';
import { DEFAULT_BATCH_OPTIONS, type BatchFile } from './batchRules';
import { runBatch } from './runBatch';

let host: TestHost;
let nextBlob: number;

const files: BatchFile[] = ['/in/a.pdf', '/in/b.pdf', '/in/c.pdf'].map((path, at) => ({
  key: `k${at}`,
  path,
  name: path.slice(4),
}));
const outputs = ['/out/1.pdf', '/out/2.pdf', '/out/3.pdf'];
const PAGES: Record<string, number> = { '/in/a.pdf': 3, '/in/b.pdf': 5, '/in/c.pdf': 2 };

beforeEach(() => {
  nextBlob = 100;
  const blobPages = new Map<number, number>();
  const made = () => ({ id: nextBlob++, size: 1 });
  host = installTestHost({
    blob_read_path: ({ path }) => {
      const blob = made();
      blobPages.set(blob.id, PAGES[path as string] ?? 1);
      return blob;
    },
    blob_write_path: () => null,
    blob_release: () => null,
    pdf_add_stamp: made,
    pdf_add_bates_numbers: ({ id, options }) => ({
      result: made(),
      next: (options as { start: number }).start + blobPages.get(id as number)!,
    }),
    pdf_flatten_form: ({ id }) =>
      id === 102 ? { fields: 0, result: null } : { fields: 2, result: made() },
  });
  vi.spyOn(console, 'error').mockImplementation(() => {});
});

afterEach(() => vi.unstubAllGlobals());

describe('runBatch', () => {
  it('runs Bates numbers on across the files, one file at a time, reporting each', async () => {
    const progress = vi.fn();
    await runBatch(
      files,
      'bates',
      { ...DEFAULT_BATCH_OPTIONS, prefix: ' X ', digits: 4 },
      outputs,
      progress,
    );
    expect(host.calls('pdf_add_bates_numbers').map((call) => call.options)).toEqual([
      { prefix: 'X', digits: 4, start: 1 },
      { prefix: 'X', digits: 4, start: 4 },
      { prefix: 'X', digits: 4, start: 9 },
    ]);
    expect(host.calls('blob_write_path').map((call) => call.path)).toEqual(outputs);
    // Each file's input and result are let go before the next file is read.
    const perFile = [
      'blob_read_path',
      'pdf_add_bates_numbers',
      'blob_write_path',
      'blob_release',
      'blob_release',
    ];
    expect(host.sequence()).toEqual([...perFile, ...perFile, ...perFile]);
    expect(progress.mock.calls.map(([step]) => step)).toEqual([
      { done: 0, total: 3 },
      { done: 1, total: 3 },
      { done: 2, total: 3 },
      { done: 3, total: 3 },
    ]);
  });

  it('stamps with CONFIDENTIAL when the text is blank', async () => {
    await runBatch(files.slice(0, 1), 'stamp', { ...DEFAULT_BATCH_OPTIONS, text: '  ' }, outputs);
    expect(host.calls('pdf_add_stamp')).toEqual([{ id: 100, options: { text: 'CONFIDENTIAL' } }]);
  });

  it('stops at a file without form fields, keeping what it wrote and naming the file', async () => {
    const progress = vi.fn();
    await expect(
      runBatch(files, 'flatten', DEFAULT_BATCH_OPTIONS, outputs, progress),
    ).rejects.toThrow('b.pdf has no form fields to flatten.');
    expect(host.calls('blob_write_path').map((call) => call.path)).toEqual(['/out/1.pdf']);
    expect(host.calls('blob_read_path').map((call) => call.path)).toEqual([
      '/in/a.pdf',
      '/in/b.pdf',
    ]);
    // The failing file's input is still let go.
    expect(host.calls('blob_release').map((call) => call.id)).toEqual([100, 101, 102]);
    expect(progress).toHaveBeenLastCalledWith({ done: 1, total: 3 });
  });
});
