import { formatSize } from '../../shell/home/formats';

/** Shown when the pictures would outweigh the document, which then stays as it is. */
export const ALREADY_COMPACT = 'This PDF is already compact; compressing would make it larger.';

/** The sizes before and after a compression that replaced the document. */
export function shrunkText(before: number, after: number): string {
  return `Compressed from ${formatSize(before)} to ${formatSize(after)}.`;
}
