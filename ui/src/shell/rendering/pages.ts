import { getBlobBytes, releaseBlob, type BlobHandle } from '../../bridge/blobs';
import { invokeEngine, invokeEngineWithProgress } from '../../bridge/engine';
import { logFailure } from '../../bridge/ipc';
import { toDataUrl } from './dataUrl';
import type { MatchBox, NormRect, PageMetrics, TextExtraction } from './types';

export type RenderedPage = { dataUrl: string } & PageMetrics;

export interface FirstPagePreview {
  dataUrl: string;
  pageCount: number;
}

type ImageReply = { image: BlobHandle } & PageMetrics;

// An image the host has already handed over is no longer needed there; failing to drop it must not
// cost the caller a result it already has.
function releaseQuietly(handle: BlobHandle): Promise<void> {
  return releaseBlob(handle).catch(logFailure);
}

/** Every page as a PNG data: URL, with its size. */
export async function renderAllPages(pdf: BlobHandle, width = 900): Promise<RenderedPage[]> {
  const replies = await invokeEngine<ImageReply[]>('pdf_render_all_pages', { id: pdf.id, width });
  const unreleased = new Set(replies.map((reply) => reply.image));
  try {
    const pages: RenderedPage[] = [];
    for (const { image, wPx, hPx, wPt, hPt } of replies) {
      const bytes = await getBlobBytes(image);
      unreleased.delete(image);
      await releaseQuietly(image);
      pages.push({ dataUrl: toDataUrl('image/png', bytes), wPx, hPx, wPt, hPt });
    }
    return pages;
  } finally {
    await Promise.all([...unreleased].map(releaseQuietly));
  }
}

/** The first page as a JPEG data: URL, or null when it cannot be had in time for any reason. */
export async function renderFirstPagePreview(
  pdf: BlobHandle,
  width = 480,
  timeLimitMs = 10000,
): Promise<FirstPagePreview | null> {
  try {
    const reply = await invokeEngine<{ image: BlobHandle; pageCount: number } | null>(
      'pdf_first_page_preview',
      { id: pdf.id, width, timeLimitMs },
    );
    if (!reply) return null;
    let bytes: ArrayBuffer;
    try {
      bytes = await getBlobBytes(reply.image);
    } finally {
      await releaseQuietly(reply.image);
    }
    return { dataUrl: toDataUrl('image/jpeg', bytes), pageCount: reply.pageCount };
  } catch {
    return null;
  }
}

/** Per page, the box around everything drawn, or null for a blank page. */
export function measureContentBounds(
  pdf: BlobHandle,
  onProgress?: (done: number, total: number) => void,
  width = 300,
): Promise<(NormRect | null)[]> {
  return invokeEngineWithProgress<(NormRect | null)[]>(
    'pdf_content_bounds',
    { id: pdf.id, width },
    onProgress,
  );
}

/** `args` with the password the document was opened with, when it needed one. */
function withPassword(args: Record<string, unknown>, password: string | undefined) {
  return password === undefined ? args : { ...args, password };
}

/** Every page's text; `password` opens an encrypted document (the one the user typed). */
export function extractText(
  pdf: BlobHandle,
  width = 800,
  password?: string,
): Promise<TextExtraction> {
  return invokeEngine<TextExtraction>(
    'pdf_extract_text',
    withPassword({ id: pdf.id, width }, password),
  );
}

/** Stops the document's search still running, if any; its caller then gets a cancelled error. */
export function cancelFind(pdf: BlobHandle): void {
  invokeEngine('pdf_find_cancel', { id: pdf.id }).catch(logFailure);
}

/** Where the trimmed `term` occurs; `password` opens an encrypted document. */
export async function findText(
  pdf: BlobHandle,
  term: string,
  password?: string,
): Promise<MatchBox[]> {
  const trimmed = term.trim();
  if (trimmed === '') return [];
  return invokeEngine<MatchBox[]>(
    'pdf_find_text',
    withPassword({ id: pdf.id, term: trimmed }, password),
  );
}
