// Writing files into a folder the user picks: what the split panel and the batch page share.
import { pickFolder } from '../bridge/dialogs';
import { invoke, logFailure } from '../bridge/ipc';

/** The folder the user picks for the output; null when they cancel or the dialog fails. */
export async function askOutputFolder(): Promise<string | null> {
  try {
    return await pickFolder();
  } catch (failure) {
    logFailure(failure);
    return null;
  }
}

export async function pathExists(path: string): Promise<boolean> {
  return (await invoke<boolean>('path_exists', { path })) === true;
}

/** The paths that already hold a file, in the order given. */
export async function existingPaths(paths: readonly string[]): Promise<string[]> {
  const found = await Promise.all(paths.map(pathExists));
  return paths.filter((_, index) => found[index]);
}
