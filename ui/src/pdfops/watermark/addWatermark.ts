import type { BlobHandle } from '../../bridge/blobs';
import { invokeEngine } from '../../bridge/engine';

export interface WatermarkOptions {
  /** Drawn as typed, without any change of case. */
  text: string;
}

/** The text written diagonally across the middle of every page, light grey and see-through. */
export function addWatermark(pdf: BlobHandle, options: WatermarkOptions): Promise<BlobHandle> {
  return invokeEngine<BlobHandle>('pdf_add_watermark', {
    id: pdf.id,
    options: { text: options.text },
  });
}
