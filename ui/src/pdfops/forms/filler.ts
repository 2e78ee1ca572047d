import type { FieldSpot, FormFieldEntry } from './forms';

/** What the list calls a field: its name, or its 1-based place for an unnamed one. */
export function fieldLabel(field: FormFieldEntry, index: number): string {
  return field.name === '' ? `Field ${index + 1}` : field.name;
}

/** The accessible name of a field's spots on the page. */
export function spotLabel(field: FormFieldEntry, index: number): string {
  return field.name === '' ? `Fill field ${index + 1}` : `Fill ${field.name}`;
}

/** A field counts as done once it is checked or holds more than blanks. */
export function isDone(field: FormFieldEntry): boolean {
  return field.kind === 'checkbox' ? field.checked === true : (field.value ?? '').trim() !== '';
}

export function fieldCountLine(count: number): string {
  return count === 1
    ? '1 field. Click one on the page to jump to it.'
    : `${count} fields. Click one on the page to jump to it.`;
}

/** The fields with no spot can only be reached through the list. */
export function someFieldsHidden(fields: readonly FormFieldEntry[]): boolean {
  return fields.some((field) => field.spots.length === 0);
}

/** One spot to draw on a page, with the field it belongs to. */
export interface PageSpot {
  readonly field: number;
  readonly spot: FieldSpot;
}

/** Every field's spots, grouped by the page that shows them. */
export function spotsByPage(fields: readonly FormFieldEntry[]): Map<number, PageSpot[]> {
  const pages = new Map<number, PageSpot[]>();
  fields.forEach((field, index) => {
    for (const spot of field.spots) {
      const list = pages.get(spot.page);
      if (list) list.push({ field: index, spot });
      else pages.set(spot.page, [{ field: index, spot }]);
    }
  });
  return pages;
}

/** Spots are never drawn smaller than this, so a tiny widget can still be clicked. */
export const MIN_SPOT_PX = 6;

/** Where a spot sits on a page displayed `width` × `height` pixels. */
export function spotBox(
  spot: FieldSpot,
  width: number,
  height: number,
): { left: number; top: number; width: number; height: number } {
  return {
    left: spot.nx * width,
    top: spot.ny * height,
    width: Math.max(spot.nw * width, MIN_SPOT_PX),
    height: Math.max(spot.nh * height, MIN_SPOT_PX),
  };
}

/** The page a selected field scrolls to; none for a field that is only in the list. */
export function pageOf(field: FormFieldEntry): number | null {
  return field.spots[0]?.page ?? null;
}

// ---- The surface's state ----

export type FillerState =
  | { readonly phase: 'reading' }
  | { readonly phase: 'unreadable'; readonly error: string }
  | {
      readonly phase: 'ready';
      readonly fields: readonly FormFieldEntry[];
      readonly selected: number | null;
      /** A failed save's sentence; the list stays as edited. */
      readonly error: string | null;
    };

export type FillerAction =
  | { readonly type: 'read' }
  | { readonly type: 'read-done'; readonly fields: readonly FormFieldEntry[] }
  | { readonly type: 'read-failed'; readonly error: string }
  | { readonly type: 'select'; readonly field: number }
  | { readonly type: 'edit'; readonly field: number; readonly value: string | boolean }
  | { readonly type: 'save-failed'; readonly error: string };

export const READING: FillerState = { phase: 'reading' };

/** A text or choice takes a text; a checkbox a yes or no. Other changes are ignored. */
function edited(field: FormFieldEntry, value: string | boolean): FormFieldEntry {
  if (field.kind === 'checkbox') {
    return typeof value === 'boolean' ? { ...field, checked: value } : field;
  }
  return typeof value === 'string' ? { ...field, value } : field;
}

export function fillerReducer(state: FillerState, action: FillerAction): FillerState {
  switch (action.type) {
    case 'read':
      return READING;
    case 'read-done':
      return { phase: 'ready', fields: action.fields, selected: null, error: null };
    case 'read-failed':
      return { phase: 'unreadable', error: action.error };
    case 'select':
      if (state.phase !== 'ready' || !state.fields[action.field]) return state;
      return state.selected === action.field ? state : { ...state, selected: action.field };
    case 'edit': {
      if (state.phase !== 'ready') return state;
      const field = state.fields[action.field];
      if (!field) return state;
      const fields = state.fields.slice();
      fields[action.field] = edited(field, action.value);
      return { ...state, fields };
    }
    case 'save-failed':
      return state.phase === 'ready' ? { ...state, error: action.error } : state;
  }
}
