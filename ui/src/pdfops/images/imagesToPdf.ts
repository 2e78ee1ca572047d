import { putBlob, releaseBlob, type BlobHandle } from '../../bridge/blobs';
import { invokeEngine } from '../../bridge/engine';
import { logFailure } from '../../bridge/ipc';

export type QuarterTurn = 0 | 90 | 180 | 270;

export interface ImageEntry {
  readonly file: File;
  readonly rotation: QuarterTurn;
}

/** An image file's type from its extension, in any letter case; "" for any other file. */
export function imageTypeOf(name: string): string {
  const extension = name.slice(name.lastIndexOf('.') + 1).toLowerCase();
  if (extension === 'png') return 'image/png';
  if (extension === 'jpg' || extension === 'jpeg') return 'image/jpeg';
  if (extension === 'webp') return 'image/webp';
  return '';
}

/** The next quarter turn clockwise. */
export function turned(rotation: QuarterTurn): QuarterTurn {
  return ((rotation + 90) % 360) as QuarterTurn;
}

/** A new PDF with one page per image, in order, each as large in points as it is in pixels. */
export async function imagesToPdf(entries: readonly ImageEntry[]): Promise<BlobHandle> {
  const held: BlobHandle[] = [];
  try {
    for (const entry of entries)
      held.push(await putBlob(new Uint8Array(await entry.file.arrayBuffer())));
    return await invokeEngine<BlobHandle>('pdf_images_to_pdf', {
      images: entries.map((entry, index) => ({
        id: held[index]?.id,
        name: entry.file.name,
        type: imageTypeOf(entry.file.name) || entry.file.type,
        rotation: entry.rotation,
      })),
    });
  } finally {
    // The pictures were only on their way into the PDF.
    for (const handle of held) releaseBlob(handle).catch(logFailure);
  }
}
