// Page assembly runs in the host on whole documents; each call returns a new blob and leaves its
// inputs untouched. Failures arrive as EngineError.
import type { BlobHandle } from '../bridge/blobs';
import { invokeEngine } from '../bridge/engine';

/** Page `pageIndex` (0-based) of source `fileIndex`, turned by `rotation` degrees (× 90). */
export interface PageRef {
  fileIndex: number;
  pageIndex: number;
  rotation: number;
}

export function countPages(pdf: BlobHandle): Promise<number> {
  return invokeEngine<number>('pdf_count_pages', { id: pdf.id });
}

export function mergePdfs(pdfs: BlobHandle[]): Promise<BlobHandle> {
  return invokeEngine<BlobHandle>('pdf_merge', { ids: pdfs.map((pdf) => pdf.id) });
}

/** The listed pages (0-based, in the list's order, repeats allowed) as a new document. */
export function extractPages(pdf: BlobHandle, indices: number[]): Promise<BlobHandle> {
  return invokeEngine<BlobHandle>('pdf_extract_pages', { id: pdf.id, indices });
}

export function reversePages(pdf: BlobHandle): Promise<BlobHandle> {
  return invokeEngine<BlobHandle>('pdf_reverse_pages', { id: pdf.id });
}

export function rebuildPages(sources: BlobHandle[], refs: PageRef[]): Promise<BlobHandle> {
  return invokeEngine<BlobHandle>('pdf_rebuild_pages', {
    ids: sources.map((source) => source.id),
    refs: refs.map(({ fileIndex, pageIndex, rotation }) => ({ fileIndex, pageIndex, rotation })),
  });
}

export function rotateAllPages(pdf: BlobHandle, angle: 90 | 180 | 270): Promise<BlobHandle> {
  return invokeEngine<BlobHandle>('pdf_rotate_all_pages', { id: pdf.id, angle });
}
