import type { BlobHandle } from '../../bridge/blobs';
import { invokeEngine } from '../../bridge/engine';

/** Page numbers have no settings yet; the empty object keeps the call ready for them. */
export type PageNumberOptions = Record<string, never>;

/** "{i} / {n}" centred at the foot of every page. */
export function addPageNumbers(
  pdf: BlobHandle,
  options: PageNumberOptions = {},
): Promise<BlobHandle> {
  return invokeEngine<BlobHandle>('pdf_add_page_numbers', { id: pdf.id, options: { ...options } });
}
