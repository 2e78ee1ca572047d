import type { BlobHandle } from '../../bridge/blobs';
import { invokeEngine } from '../../bridge/engine';
import type { NormRect } from '../../shell/rendering';
import type { MarkupItem } from '../markup/items';

/** An area to black out, on a zero-based page as the viewer shows it. */
export type RedactionBox = { page: number } & NormRect;

export interface RedactionCheck {
  passed: boolean;
  /** Text spans still found on the redacted pages. */
  spans: number;
}

export const REDACTION_CHECK_FAILED =
  'Redaction check failed. Some text was still readable. Nothing was saved.';

/** The box items, in list order, as the redaction step takes them. */
export function redactionBoxes(items: readonly MarkupItem[]): RedactionBox[] {
  return items.flatMap((item) =>
    item.kind === 'box'
      ? [{ page: item.page, nx: item.nx, ny: item.ny, nw: item.nw, nh: item.nh }]
      : [],
  );
}

/**
 * A new document in which every page with a box is a picture of that page with the boxes burned
 * in; the other pages are copied as they are, and the information fields are emptied.
 */
export function redactPages(pdf: BlobHandle, boxes: readonly RedactionBox[]): Promise<BlobHandle> {
  return invokeEngine<BlobHandle>('pdf_redact_pages', { id: pdf.id, boxes });
}

/** Passes only when no text at all is left on the pages that had boxes. */
export function verifyRedaction(
  pdf: BlobHandle,
  boxes: readonly RedactionBox[],
): Promise<RedactionCheck> {
  return invokeEngine<RedactionCheck>('pdf_verify_redaction', { id: pdf.id, boxes });
}
