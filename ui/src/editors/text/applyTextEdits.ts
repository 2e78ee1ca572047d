import type { BlobHandle } from '../../bridge/blobs';
import { invokeEngine } from '../../bridge/engine';
import type { EditLayout, FontDescription, LayoutFonts } from './layout';
import type { TextEditRecord } from './records';

/** A font as the engine takes it: the layout's description and the family list shown. */
export type EngineFont = FontDescription & { css: string };

/**
 * The fonts that the records name, programs included: the engine embeds a word's own program
 * where it has every character, and picks a standard font by the name and family list otherwise.
 */
export function fontsOfRecords(
  layout: EditLayout,
  shown: LayoutFonts,
  records: readonly TextEditRecord[],
): Record<string, EngineFont> {
  const fonts: Record<string, EngineFont> = {};
  for (const { font } of records) {
    const description = layout.fonts[font];
    const css = shown[font]?.css;
    if (description && css !== undefined) fonts[font] = { ...description, css };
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
  fonts: Record<string, EngineFont>,
): Promise<BlobHandle> {
  return invokeEngine<BlobHandle>('pdf_apply_text_edits', { id: pdf.id, records, fonts });
}
