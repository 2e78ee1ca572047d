import type { BlobHandle } from './blobs';
import { invoke } from './ipc';

/**
 * Prints a document through the desktop's print dialog. Resolves true once the pages went to
 * the printer, false when the user cancelled; rejects with the host's sentence on a failure.
 */
export async function printDocument(
  pdf: BlobHandle,
  name: string,
  password?: string,
): Promise<boolean> {
  const args: Record<string, unknown> = { id: pdf.id, name };
  if (password !== undefined) args.password = password;
  return invoke<boolean>('print_document', args);
}
