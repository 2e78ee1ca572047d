import { describe, expect, it } from 'vitest';
import { readableColour, relativeLuminance } from './colour';

describe('readableColour', () => {
  it.each([
    ['black on white stays', '#000000', '#ffffff', '#000000'],
    ['a short form stays as given', '#00f', '#ffffff', '#00f'],
    ['a mid grey with enough contrast stays', '#777777', '#ffffff', '#777777'],
    ['light grey on white turns dark', '#dddddd', '#ffffff', '#111827'],
    ['dark blue on black turns white', '#000033', '#000000', '#ffffff'],
    ['white on white turns dark', '#ffffff', '#ffffff', '#111827'],
    ['no colour on a light background is dark', undefined, '#f0f0f0', '#111827'],
    ['no colour on a dark background is white', undefined, '#202020', '#ffffff'],
    ['a colour that does not parse counts as black', 'red', '#000000', '#ffffff'],
  ])('%s', (_case, colour, background, expected) => {
    expect(readableColour(colour, background)).toBe(expected);
  });

  it('linearises the channels before weighing them', () => {
    expect(relativeLuminance('#ffffff')).toBeCloseTo(1, 10);
    expect(relativeLuminance('#808080')).toBeCloseTo(0.2158605, 6);
    expect(relativeLuminance('#0a0a0a')).toBeCloseTo(10 / 255 / 12.92, 10);
  });
});
