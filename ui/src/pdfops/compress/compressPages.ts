import type { BlobHandle } from '../../bridge/blobs';
import { invokeEngineWithProgress } from '../../bridge/engine';

export type CompressionLevel = 'light' | 'strong';

/** What compressing came to; `result` is null when it would not have made the document smaller. */
export interface CompressOutcome {
  result: BlobHandle | null;
  /** Sizes in bytes of the document and of its compressed form, kept or not. */
  sizeBefore: number;
  sizeAfter: number;
}

/**
 * Every page turned into one JPEG picture of the same displayed size, offered only when that
 * makes the document smaller. `onProgress` hears how many pages are done out of how many.
 */
export function compressPages(
  pdf: BlobHandle,
  level: CompressionLevel,
  onProgress?: (done: number, total: number) => void,
): Promise<CompressOutcome> {
  return invokeEngineWithProgress<CompressOutcome>(
    'pdf_compress_pages',
    { id: pdf.id, level },
    onProgress,
  );
}
