import { useEffect, useState } from 'react';
import { invokeEngine, type BlobHandle } from '../../bridge';
import type { ToolId } from '../../tools/descriptor';

export const NO_FORM_FIELDS_REASON =
  'This PDF has no interactive form fields. Use Fill & sign to add text or a signature on top of the page.';

const FORM_TOOLS: readonly ToolId[] = ['fill-form', 'flatten-pdf'];

const NONE: ReadonlyMap<ToolId, string> = new Map();
const WITHOUT_FORM_TOOLS: ReadonlyMap<ToolId, string> = new Map(
  FORM_TOOLS.map((id) => [id, NO_FORM_FIELDS_REASON]),
);

/**
 * Tool id → why it cannot be used, for a document with `fieldCount` form fields. Only a count
 * known to be zero takes anything away: while it is unknown, or could not be found, every tool
 * stays usable and the form tools report their own failure if it comes to that.
 */
export function unavailableTools(
  fieldCount: number | null | undefined,
): ReadonlyMap<ToolId, string> {
  return fieldCount === 0 ? WITHOUT_FORM_TOOLS : NONE;
}

// A blob never changes and its id is never reused, so a count stays true for the blob's whole
// life; tab switches and undo steps back to known bytes cost nothing. `null` = could not count.
const counts = new Map<number, number | null>();
const pending = new Map<number, Promise<number | null>>();

/** The count already known for these bytes: a number, null after a failure, undefined if not yet. */
export function knownFormFieldCount(bytes: BlobHandle): number | null | undefined {
  return counts.get(bytes.id);
}

function countFormFields(id: number): Promise<number | null> {
  const known = counts.get(id);
  if (known !== undefined) return Promise.resolve(known);
  let request = pending.get(id);
  if (!request) {
    request = invokeEngine<unknown>('pdf_form_field_count', { id })
      .then(
        (answer) =>
          typeof answer === 'number' && Number.isInteger(answer) && answer >= 0 ? answer : null,
        (error: unknown) => {
          console.warn('Could not count the form fields.', error);
          return null;
        },
      )
      .then((count) => {
        pending.delete(id);
        counts.set(id, count);
        return count;
      });
    pending.set(id, request);
  }
  return request;
}

/** Counts the form fields of these bytes once; resolves null when the document cannot be read. */
export function formFieldCount(bytes: BlobHandle): Promise<number | null> {
  return countFormFields(bytes.id);
}

/** Drops what is known about bytes that have been released. */
export function forgetFormFieldCount(bytes: BlobHandle): void {
  counts.delete(bytes.id);
}

/**
 * Unavailable tools for the active document's bytes. Answers at once (everything available while
 * the count is unknown) and updates when the background count arrives.
 */
export function useUnavailableTools(
  bytes: BlobHandle | null | undefined,
): ReadonlyMap<ToolId, string> {
  const id = bytes?.id;
  const [answer, setAnswer] = useState<{ id: number; count: number | null } | null>(null);

  useEffect(() => {
    if (id === undefined || counts.has(id)) return;
    let live = true;
    countFormFields(id).then((count) => {
      if (live) setAnswer({ id, count });
    });
    return () => {
      live = false;
    };
  }, [id]);

  if (id === undefined) return NONE;
  const count = answer?.id === id ? answer.count : counts.get(id);
  return unavailableTools(count);
}
