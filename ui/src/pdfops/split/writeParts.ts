import { releaseBlob, writeBlobTo, type BlobHandle } from '../../bridge/blobs';
import { invoke } from '../../bridge/ipc';
import { extractPages } from '../assembly';
import type { SplitPart } from '../pageLists';
import { logFailure } from '../../bridge';

export interface PartFile {
  part: SplitPart;
  path: string;
}

export async function pathExists(path: string): Promise<boolean> {
  return (await invoke<boolean>('path_exists', { path })) === true;
}

/** The target paths that already hold a file, in plan order. */
export async function existingPaths(files: readonly PartFile[]): Promise<string[]> {
  const found = await Promise.all(files.map(({ path }) => pathExists(path)));
  return files.filter((_, index) => found[index]).map(({ path }) => path);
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
