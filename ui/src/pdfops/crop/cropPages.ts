import type { BlobHandle } from '../../bridge/blobs';
import { invokeEngine } from '../../bridge/engine';
import type { NormRect } from '../../shell/rendering';

/**
 * Narrows every page's visible area by setting its CropBox; the content stays. `rectFor[i]` is
 * the rectangle for page i as displayed; a page without one (null, or past the end of the list)
 * is left as it is, and so is one whose rectangle covers the whole page or is a sliver.
 */
export function cropPages(
  pdf: BlobHandle,
  rectFor: readonly (NormRect | null)[],
): Promise<BlobHandle> {
  return invokeEngine<BlobHandle>('pdf_crop_pages', {
    id: pdf.id,
    rectFor: rectFor.map((rect) => rect && { nx: rect.nx, ny: rect.ny, nw: rect.nw, nh: rect.nh }),
  });
}
