import { logFailure } from '../../bridge/ipc';
import { readPdfBlob, releaseBlob, writeBlobTo, type BlobHandle } from '../../bridge/blobs';
import { invokeEngine } from '../../bridge/engine';
import { reversePages, rotateAllPages } from '../assembly';
import { addBatesNumbers } from '../bates/addBatesNumbers';
import { clampDigits, clampStart } from '../bates/batesLabel';
import { addPageNumbers } from '../pageNumbers/addPageNumbers';
import { addStamp } from '../stamp/addStamp';
import { addWatermark } from '../watermark/addWatermark';
import { markText, type BatchFile, type BatchOperation, type BatchOptions } from './batchRules';

export interface BatchProgress {
  done: number;
  total: number;
}

async function flattenNamed(pdf: BlobHandle, name: string): Promise<BlobHandle> {
  const { fields, result } = await invokeEngine<{ fields: number; result: BlobHandle | null }>(
    'pdf_flatten_form',
    { id: pdf.id },
  );
  if (fields === 0 || !result) throw new Error(`${name} has no form fields to flatten.`);
  return result;
}

/**
 * Processes the files in list order and writes file i's result to `outputs[i]`. Each file is
 * read, transformed, written and let go before the next, so the host holds one input and one
 * result at a time, and Bates numbers run on from one file to the next. Progress is reported
 * after every file; the first failure stops the run, and results already written stay.
 */
export async function runBatch(
  files: readonly BatchFile[],
  operation: BatchOperation,
  options: BatchOptions,
  outputs: readonly string[],
  onProgress: (progress: BatchProgress) => void = () => {},
): Promise<void> {
  const total = files.length;
  onProgress({ done: 0, total });
  let counter = Math.floor(clampStart(options.start));
  for (const [index, file] of files.entries()) {
    const input = await readPdfBlob(file.path);
    let result: BlobHandle | null = null;
    try {
      switch (operation) {
        case 'page-numbers':
          result = await addPageNumbers(input);
          break;
        case 'rotate':
          result = await rotateAllPages(input, options.angle);
          break;
        case 'watermark':
          result = await addWatermark(input, { text: markText(options.text) });
          break;
        case 'stamp':
          result = await addStamp(input, { text: markText(options.text) });
          break;
        case 'bates': {
          const stamped = await addBatesNumbers(input, {
            prefix: options.prefix.trim(),
            digits: clampDigits(options.digits),
            start: counter,
          });
          result = stamped.result;
          counter = stamped.next;
          break;
        }
        case 'reverse':
          result = await reversePages(input);
          break;
        case 'flatten':
          result = await flattenNamed(input, file.name);
          break;
      }
      await writeBlobTo(result, outputs[index]!);
    } finally {
      await releaseBlob(input).catch(logFailure);
      if (result) await releaseBlob(result).catch(logFailure);
    }
    onProgress({ done: index + 1, total });
  }
}
