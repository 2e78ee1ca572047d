import { describe, expect, it, vi } from 'vitest';
import { invoke } from '../bridge/ipc';
import {
  countPages,
  extractPages,
  mergePdfs,
  rebuildPages,
  reversePages,
  rotateAllPages,
} from './assembly';

vi.mock('../bridge/ipc', () => ({ invoke: vi.fn(), invokeBytes: vi.fn() }));

const a = { id: 3, size: 100 };
const b = { id: 8, size: 200 };
const made = { id: 21, size: 300 };

describe('page assembly', () => {
  it.each([
    ['countPages', () => countPages(a), 'pdf_count_pages', { id: 3 }],
    ['mergePdfs', () => mergePdfs([b, a]), 'pdf_merge', { ids: [8, 3] }],
    [
      'extractPages',
      () => extractPages(a, [2, 0, 2]),
      'pdf_extract_pages',
      { id: 3, indices: [2, 0, 2] },
    ],
    ['reversePages', () => reversePages(b), 'pdf_reverse_pages', { id: 8 }],
    [
      'rebuildPages',
      () =>
        rebuildPages(
          [a, b],
          [
            { fileIndex: 1, pageIndex: 4, rotation: 90 },
            { fileIndex: 0, pageIndex: 0, rotation: 0 },
          ],
        ),
      'pdf_rebuild_pages',
      {
        ids: [3, 8],
        refs: [
          { fileIndex: 1, pageIndex: 4, rotation: 90 },
          { fileIndex: 0, pageIndex: 0, rotation: 0 },
        ],
      },
    ],
    ['rotateAllPages', () => rotateAllPages(a, 270), 'pdf_rotate_all_pages', { id: 3, angle: 270 }],
  ])('%s sends %s with the blob ids and returns the reply', async (_, call, cmd, args) => {
    vi.mocked(invoke).mockResolvedValue(made);
    await expect(call()).resolves.toBe(made);
    expect(invoke).toHaveBeenCalledExactlyOnceWith(cmd, args);
  });
});
