import type { BlobHandle } from '../../bridge/blobs';
import { invokeEngine } from '../../bridge/engine';

export interface StampOptions {
  /** Upper-cased by the engine; a blank text stamps "CONFIDENTIAL". */
  text: string;
}

/** A boxed red stamp in the top-right corner of every page. */
export function addStamp(pdf: BlobHandle, options: StampOptions): Promise<BlobHandle> {
  return invokeEngine<BlobHandle>('pdf_add_stamp', { id: pdf.id, options: { text: options.text } });
}
