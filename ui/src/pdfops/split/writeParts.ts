import { releaseBlob, writeBlobTo, type BlobHandle } from '../../bridge/blobs';
import { extractPages } from '../assembly';
import type { SplitPart } from '../pageLists';
import { logFailure } from '../../bridge';

export interface PartFile {
  part: SplitPart;
  path: string;
}

/**
 * Makes and writes each part in turn. The first failure stops the run; parts already written
 * stay where they are.
 */
export async function writeParts(pdf: BlobHandle, files: readonly PartFile[]): Promise<void> {
  for (const { part, path } of files) {
    const made = await extractPages(pdf, part.indices);
    try {
      await writeBlobTo(made, path);
    } finally {
      await releaseBlob(made).catch(logFailure);
    }
  }
}
