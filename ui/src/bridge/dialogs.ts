import type { Bytes } from './bytes';
import { readFileAt, writeBytesTo } from './files';
import { invoke } from './ipc';

export interface FileFilter {
  name: string;
  extensions: string[];
}

export const PDF_FILTER: FileFilter = { name: 'PDF', extensions: ['pdf'] };
export const IMAGE_FILTER: FileFilter = {
  name: 'Images',
  extensions: ['png', 'jpg', 'jpeg', 'webp'],
};

export type FilterChoice = 'pdf' | 'image' | FileFilter;

type OpenAnswer = string | string[] | null;

function openDialog(
  filters: FileFilter[],
  options: { multiple?: boolean; directory?: boolean } = {},
): Promise<OpenAnswer> {
  return invoke<OpenAnswer>('dialog_open', {
    multiple: options.multiple ?? false,
    directory: options.directory ?? false,
    filters,
  });
}

/** The save dialog alone: the chosen path, or null when cancelled. */
export function askSavePath(defaultPath: string, filters: FileFilter[]): Promise<string | null> {
  return invoke<string | null>('dialog_save', { defaultPath, filters });
}

function resolveFilter(choice: FilterChoice): FileFilter {
  if (choice === 'pdf') return PDF_FILTER;
  if (choice === 'image') return IMAGE_FILTER;
  return choice;
}

/** One PDF path, or null when the dialog was cancelled. */
export async function pickPdfPath(): Promise<string | null> {
  const answer = await openDialog([PDF_FILTER]);
  return typeof answer === 'string' ? answer : null;
}

/** Reads every chosen file; one unreadable file fails the whole pick rather than dropping it. */
export async function pickFiles(filter?: FilterChoice, multiple = false): Promise<File[]> {
  const answer = await openDialog(filter ? [resolveFilter(filter)] : [], { multiple });
  if (answer === null) return [];
  const paths = typeof answer === 'string' ? [answer] : answer;
  return Promise.all(paths.map((path) => readFileAt(path)));
}

export async function pickFolder(): Promise<string | null> {
  const answer = await openDialog([], { directory: true });
  return typeof answer === 'string' ? answer : null;
}

/** Asks where to save, writes the bytes there and returns the chosen path (null if cancelled). */
export async function saveBytesAs(
  bytes: Bytes,
  proposedName: string,
  ext = 'pdf',
): Promise<string | null> {
  const path = await askSavePath(proposedName, [{ name: ext.toUpperCase(), extensions: [ext] }]);
  if (path === null) return null;
  await writeBytesTo(path, bytes);
  return path;
}

export async function saveBlobAs(
  blob: Blob,
  proposedName: string,
  ext = 'pdf',
): Promise<string | null> {
  return saveBytesAs(await blob.arrayBuffer(), proposedName, ext);
}
