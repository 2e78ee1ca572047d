import type { BlobHandle } from '../../bridge/blobs';
import { invokeEngine } from '../../bridge/engine';
import type { EditLayout, FontDescription } from './layout';
import type { TextEditRecord } from './records';

/**
 * The layout's font descriptions that the records name, programs included: the engine embeds a
 * word's own program where it has every character, and picks a standard font from the
 * description otherwise.
 */
export function fontsOfRecords(
  layout: EditLayout,
  records: readonly TextEditRecord[],
): Record<string, FontDescription> {
  const fonts: Record<string, FontDescription> = {};
  for (const { font } of records) {
    const description = layout.fonts[font];
    if (description) fonts[font] = description;
  }
  return fonts;
}

/**
 * Covers each record's box with its background and draws its new text over it, and returns the
 * new document. A text that neither the word's program nor a standard font can show fails the
 * whole call.
 */
export function applyTextEdits(
  pdf: BlobHandle,
  records: readonly TextEditRecord[],
  fonts: Record<string, FontDescription>,
): Promise<BlobHandle> {
  return invokeEngine<BlobHandle>('pdf_apply_text_edits', { id: pdf.id, records, fonts });
}
