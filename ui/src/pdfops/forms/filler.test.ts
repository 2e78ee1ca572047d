import { describe, expect, it } from 'vitest';
import type { FormFieldEntry } from './forms';
import {
  fieldCountLine,
  fieldLabel,
  fillerReducer,
  isDone,
  spotBox,
  spotLabel,
  spotsByPage,
  type FillerState,
} from './filler';

const text = (name: string, value = ''): FormFieldEntry => ({
  name,
  kind: 'text',
  value,
  spots: [],
});
const box = (checked: boolean): FormFieldEntry => ({
  name: 'ok',
  kind: 'checkbox',
  checked,
  spots: [],
});
const spot = (page: number, nx = 0.1) => ({ page, nx, ny: 0.2, nw: 0.3, nh: 0.04 });

describe('the filler’s rules', () => {
  it('names fields by name, or by place when unnamed', () => {
    expect([fieldLabel(text('city'), 0), spotLabel(text('city'), 0)]).toEqual([
      'city',
      'Fill city',
    ]);
    expect([fieldLabel(text(''), 2), spotLabel(text(''), 2)]).toEqual(['Field 3', 'Fill field 3']);
    expect([fieldCountLine(1), fieldCountLine(4)]).toEqual([
      '1 field. Click one on the page to jump to it.',
      '4 fields. Click one on the page to jump to it.',
    ]);
  });

  it.each([
    [text('a', ''), false],
    [text('a', ' \t '), false],
    [text('a', ' x '), true],
    [{ ...text('a', 'Red'), kind: 'choice' } as FormFieldEntry, true],
    [{ ...text('a'), kind: 'choice' } as FormFieldEntry, false],
    [box(true), true],
    [box(false), false],
  ])('counts %o as done: %s', (field, done) => {
    expect(isDone(field)).toBe(done);
  });

  it('places spots in page pixels, never smaller than 6 px, grouped by page', () => {
    expect(spotBox({ page: 0, nx: 0.25, ny: 0.5, nw: 0.5, nh: 0.1 }, 400, 600)).toEqual({
      left: 100,
      top: 300,
      width: 200,
      height: 60,
    });
    expect(spotBox({ page: 0, nx: 0, ny: 0, nw: 0.001, nh: 0.001 }, 400, 600)).toMatchObject({
      width: 6,
      height: 6,
    });
    const fields = [
      { ...text('a'), spots: [spot(1), spot(0)] },
      text('hidden'),
      { ...text('c'), spots: [spot(1, 0.5)] },
    ];
    const pages = spotsByPage(fields);
    expect(pages.get(0)?.map((s) => s.field)).toEqual([0]);
    expect(pages.get(1)?.map((s) => [s.field, s.spot.nx])).toEqual([
      [0, 0.1],
      [2, 0.5],
    ]);
  });

  it('edits each kind only with its own type of value, and selects only listed fields', () => {
    let state: FillerState = fillerReducer(
      { phase: 'reading' },
      { type: 'read-done', fields: [text('a', 'old'), box(false)] },
    );
    state = fillerReducer(state, { type: 'edit', field: 0, value: 'new' });
    state = fillerReducer(state, { type: 'edit', field: 0, value: true });
    state = fillerReducer(state, { type: 'edit', field: 1, value: true });
    state = fillerReducer(state, { type: 'edit', field: 1, value: 'Yes' });
    state = fillerReducer(state, { type: 'select', field: 5 });
    expect(state).toMatchObject({
      phase: 'ready',
      selected: null,
      fields: [{ value: 'new' }, { checked: true }],
    });
    state = fillerReducer(state, { type: 'select', field: 1 });
    state = fillerReducer(state, { type: 'save-failed', error: 'Could not fill the form.' });
    expect(state).toMatchObject({ selected: 1, error: 'Could not fill the form.' });
    expect(fillerReducer(state, { type: 'read' })).toEqual({ phase: 'reading' });
  });
});
