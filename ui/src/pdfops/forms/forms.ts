import type { BlobHandle } from '../../bridge/blobs';
import { invokeEngine } from '../../bridge/engine';

/** Where a field's widget shows: a part of the displayed page, origin top-left. */
export interface FieldSpot {
  readonly page: number;
  readonly nx: number;
  readonly ny: number;
  readonly nw: number;
  readonly nh: number;
}

export interface FormFieldEntry {
  readonly name: string;
  readonly spots: readonly FieldSpot[];
  readonly kind: 'text' | 'checkbox' | 'choice';
  readonly value?: string;
  readonly checked?: boolean;
  readonly options?: readonly string[];
}

export const NO_FIELDS_TO_FLATTEN = 'This PDF has no form fields to flatten.';

export function readFormFields(pdf: BlobHandle): Promise<FormFieldEntry[]> {
  return invokeEngine<FormFieldEntry[]>('pdf_read_form_fields', { id: pdf.id });
}

export function fillFormFields(
  pdf: BlobHandle,
  fields: readonly FormFieldEntry[],
): Promise<BlobHandle> {
  return invokeEngine<BlobHandle>('pdf_fill_form_fields', { id: pdf.id, fields });
}

/** Draws every field into its page and removes the form; fails for a document without one. */
export async function flattenForm(pdf: BlobHandle): Promise<BlobHandle> {
  const { fields, result } = await invokeEngine<{ fields: number; result: BlobHandle | null }>(
    'pdf_flatten_form',
    { id: pdf.id },
  );
  if (fields === 0 || !result) throw new Error(NO_FIELDS_TO_FLATTEN);
  return result;
}
