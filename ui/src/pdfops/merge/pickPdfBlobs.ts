import { readPdfBlob, releaseBlob, type BlobHandle } from '../../bridge/blobs';
import { PDF_FILTER } from '../../bridge/dialogs';
import { baseName } from '../../bridge/files';
import { invoke } from '../../bridge/ipc';
import { logFailure } from '../../bridge';

export interface ListedPdf {
  name: string;
  pdf: BlobHandle;
}

/**
 * The native open dialog for several PDFs, each read straight into a host blob. Cancelling
 * gives nothing; one unreadable file fails the whole choice and keeps none of the others.
 */
export async function pickPdfBlobs(): Promise<ListedPdf[]> {
  const answer = await invoke<string | string[] | null>('dialog_open', {
    multiple: true,
    directory: false,
    filters: [PDF_FILTER],
  });
  if (answer === null) return [];
  const paths = typeof answer === 'string' ? [answer] : answer;
  const settled = await Promise.allSettled(paths.map((path) => readPdfBlob(path)));
  const read: ListedPdf[] = [];
  let failure: unknown = null;
  settled.forEach((outcome, index) => {
    if (outcome.status === 'fulfilled') {
      read.push({ name: baseName(paths[index] ?? ''), pdf: outcome.value });
    } else {
      failure ??= outcome.reason ?? new Error('Could not read the file.');
    }
  });
  if (failure !== null) {
    await Promise.all(read.map(({ pdf }) => releaseBlob(pdf).catch(logFailure)));
    throw failure;
  }
  return read;
}
