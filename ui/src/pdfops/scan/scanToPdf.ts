import { putBlob, releaseBlob, type BlobHandle } from '../../bridge/blobs';
import { invokeEngineWithProgress } from '../../bridge/engine';
import type { CleanedScan } from './cleanScan';
import { logFailure } from '../../bridge/ipc';

export type ScanPageSize = 'a4' | 'match';

/**
 * A new PDF of the cleaned pages in order: on A4 (landscape for wide pictures) within 18-point
 * margins, or each page at the picture's own size. `onProgress` hears pages done of the total.
 */
export async function scanToPdf(
  images: readonly CleanedScan[],
  pageSize: ScanPageSize,
  onProgress?: (done: number, total: number) => void,
): Promise<BlobHandle> {
  const held: BlobHandle[] = [];
  try {
    for (const image of images)
      held.push(await putBlob(new Uint8Array(await image.blob.arrayBuffer())));
    return await invokeEngineWithProgress<BlobHandle>(
      'pdf_scan_to_pdf',
      {
        images: images.map((image, index) => ({
          id: held[index]?.id,
          width: image.width,
          height: image.height,
          type: image.type,
        })),
        pageSize,
      },
      onProgress,
    );
  } finally {
    for (const handle of held) releaseBlob(handle).catch(logFailure);
  }
}
