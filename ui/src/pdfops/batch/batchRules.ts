// What a batch run does to each file and what it calls the results. The command-line `pvpdf
// batch` names its outputs by the same rules, so a script and the app agree on every file.
import { batesRun, clampDigits, clampStart } from '../bates/batesLabel';

export type BatchOperation =
  'page-numbers' | 'rotate' | 'watermark' | 'stamp' | 'bates' | 'reverse' | 'flatten';

export const BATCH_OPERATIONS: readonly {
  readonly value: BatchOperation;
  readonly label: string;
  readonly suffix: string;
}[] = [
  { value: 'page-numbers', label: 'Add page numbers', suffix: 'numbered' },
  { value: 'rotate', label: 'Rotate', suffix: 'rotated' },
  { value: 'watermark', label: 'Watermark', suffix: 'watermarked' },
  { value: 'stamp', label: 'Stamp', suffix: 'stamped' },
  { value: 'bates', label: 'Bates numbering', suffix: 'bates' },
  { value: 'reverse', label: 'Reverse pages', suffix: 'reversed' },
  { value: 'flatten', label: 'Flatten form', suffix: 'flattened' },
];

export function suffixOf(operation: BatchOperation): string {
  return BATCH_OPERATIONS.find((entry) => entry.value === operation)?.suffix ?? operation;
}

export interface BatchOptions {
  angle: 90 | 180 | 270;
  /** Shared by watermark and stamp. */
  text: string;
  prefix: string;
  digits: number;
  start: number;
}

export const DEFAULT_BATCH_OPTIONS: BatchOptions = {
  angle: 90,
  text: 'CONFIDENTIAL',
  prefix: '',
  digits: 6,
  start: 1,
};

/** The text a watermark or stamp run draws: the typed text trimmed, or "CONFIDENTIAL". */
export function markText(text: string): string {
  return text.trim() || 'CONFIDENTIAL';
}

/** One listed file: `key` tells apart two entries of the same file or of the same name. */
export interface BatchFile {
  readonly key: string;
  readonly name: string;
  readonly path: string;
}

/** The file's name without a final ".pdf" in any letter case. */
export function outputBase(name: string): string {
  return name.replace(/\.pdf$/i, '');
}

function inFolder(folder: string, name: string): string {
  return folder.endsWith('/') ? `${folder}${name}` : `${folder}/${name}`;
}

/**
 * Where each file's result goes: "{base} ({suffix}).pdf" in the folder. A name an earlier file
 * of the run already took, or one that is an input's own path, gets " (2)", " (3)"… before
 * ".pdf", so no result replaces another result or any of the inputs.
 */
export function outputPaths(
  files: readonly BatchFile[],
  operation: BatchOperation,
  folder: string,
): string[] {
  const suffix = suffixOf(operation);
  const taken = new Set(files.map((file) => file.path));
  return files.map((file) => {
    const stem = `${outputBase(file.name)} (${suffix})`;
    let path = inFolder(folder, `${stem}.pdf`);
    for (let copy = 2; taken.has(path); copy += 1) path = inFolder(folder, `${stem} (${copy}).pdf`);
    taken.add(path);
    return path;
  });
}

export type BatesNote =
  | { kind: 'complete'; first: string; last: string; pages: number; files: number; warn: boolean }
  | { kind: 'partial'; first: string };

/**
 * The Bates note over the listed files: the whole run's range once every file's pages are
 * counted, else where it starts. Counts are by list entry, so two files of one name each count.
 */
export function batesNote(
  files: readonly BatchFile[],
  counts: ReadonlyMap<string, number | null>,
  options: Pick<BatchOptions, 'prefix' | 'digits' | 'start'>,
): BatesNote {
  const digits = clampDigits(options.digits);
  const start = clampStart(options.start);
  let pages = 0;
  let complete = true;
  for (const file of files) {
    const count = counts.get(file.key);
    if (typeof count === 'number') pages += count;
    else complete = false;
  }
  const run = batesRun(options.prefix, start, digits, pages);
  if (!complete) return { kind: 'partial', first: run.first };
  return {
    kind: 'complete',
    first: run.first,
    last: run.last,
    pages,
    files: files.length,
    warn: run.outgrowsDigits,
  };
}
