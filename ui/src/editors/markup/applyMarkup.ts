import type { BlobHandle } from '../../bridge/blobs';
import { invokeEngine } from '../../bridge/engine';
import type { MarkupRecord } from './records';

/**
 * Draws the records on top of their pages, each where the viewer showed it, and returns the new
 * document. A text the standard fonts cannot encode fails the whole call.
 */
export function applyMarkup(
  pdf: BlobHandle,
  records: readonly MarkupRecord[],
): Promise<BlobHandle> {
  return invokeEngine<BlobHandle>('pdf_apply_markup', { id: pdf.id, records });
}
