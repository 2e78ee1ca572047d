import { describe, expect, it } from 'vitest';
import { batesLabel, batesRun, clampDigits, clampStart } from './batesLabel';

describe('batesLabel', () => {
  it.each([
    ['ABC', 1, 6, 'ABC000001'],
    ['', 0, 6, '000000'],
    ['X-', 42, 3, 'X-042'],
    ['', 10, 1, '10'],
    ['P', 1234567, 4, 'P1234567'],
    ['', -5, 3, '000'],
    ['', 12.9, 3, '012'],
    ['', 1e21, 2, '1000000000000000000000'],
  ])('%j, %d, %d digits gives %j', (prefix, number, digits, label) => {
    expect(batesLabel(prefix, number, digits)).toBe(label);
  });
});

describe('batesRun', () => {
  it.each([
    // prefix, start, digits, pages → first, last, outgrows
    ['ABC', 1, 6, 12, 'ABC000001', 'ABC000012', false],
    [' ABC ', 1, 6, 12, 'ABC000001', 'ABC000012', false],
    ['', 1, 1, 10, '1', '10', true],
    ['', 1, 1, 9, '1', '9', false],
    ['', 0, 6, 1, '000000', '000000', false],
    ['B', 2.7, 2, 3, 'B02', 'B04', false],
    ['', 98, 2, 3, '98', '100', true],
    ['', 5, 3, 0, '005', '005', false],
  ])(
    '%j from %d with %d digits over %d pages: %s to %s',
    (prefix, start, digits, pages, first, last, outgrowsDigits) => {
      expect(batesRun(prefix, start, digits, pages)).toEqual({ first, last, outgrowsDigits });
    },
  );
});

describe('typed settings', () => {
  it.each([
    [0, 1],
    [1, 1],
    [6.8, 6],
    [12, 12],
    [13, 12],
    [-4, 1],
    [Number.NaN, 1],
  ])('digits %d are taken as %d', (typed, kept) => {
    expect(clampDigits(typed)).toBe(kept);
  });

  it.each([
    [-3, 0],
    [0, 0],
    [7, 7],
    [2.5, 2.5],
    [Number.NaN, 0],
  ])('start %d is taken as %d', (typed, kept) => {
    expect(clampStart(typed)).toBe(kept);
  });
});
