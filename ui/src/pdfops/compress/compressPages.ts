import type { BlobHandle } from '../../bridge/blobs';
import { invokeEngineWithProgress } from '../../bridge/engine';

export type CompressionLevel = 'light' | 'strong';

/**
 * Every page turned into one JPEG picture of the same displayed size. `onProgress` hears how
 * many pages are done out of how many.
 */
export function compressPages(
  pdf: BlobHandle,
  level: CompressionLevel,
  onProgress?: (done: number, total: number) => void,
): Promise<BlobHandle> {
  return invokeEngineWithProgress<BlobHandle>(
    'pdf_compress_pages',
    { id: pdf.id, level },
    onProgress,
  );
}
