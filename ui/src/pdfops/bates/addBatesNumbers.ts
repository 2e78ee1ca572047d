import type { BlobHandle } from '../../bridge/blobs';
import { invokeEngine } from '../../bridge/engine';

export interface BatesOptions {
  /** Trimmed by the engine before use; may be empty. */
  prefix: string;
  /** 1…12; the engine floors and clamps. */
  digits: number;
  /** At least 0; the engine floors. */
  start: number;
}

export interface BatesResult {
  result: BlobHandle;
  /** The number after the last one stamped, so a following document can carry on from it. */
  next: number;
}

export function addBatesNumbers(pdf: BlobHandle, options: BatesOptions): Promise<BatesResult> {
  const { prefix, digits, start } = options;
  return invokeEngine<BatesResult>('pdf_add_bates_numbers', {
    id: pdf.id,
    options: { prefix, digits, start },
  });
}
