import { describe, expect, it } from 'vitest';
import { fitFontSize } from './fitting';

// A text 10 px wide per point of size.
const widthAt = (size: number) => size * 10;

describe('fitFontSize', () => {
  it.each([
    ['keeps the size without a maximum', 12, undefined, 12],
    ['keeps the size for a maximum that is not positive', 12, 0, 12],
    ['keeps the size for a maximum that is not a number', 12, Number.NaN, 12],
    ['keeps a text that fits', 12, 120, 12],
    ['shrinks a text to the maximum', 12, 90, 9],
    ['never shrinks below 55 %', 12, 30, 6.6],
  ])('%s', (_case, size, maxWidth, expected) => {
    expect(fitFontSize(widthAt, size, maxWidth)).toBeCloseTo(expected, 10);
  });
});
