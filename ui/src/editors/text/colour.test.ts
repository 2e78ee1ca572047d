import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { readableColour, relativeLuminance } from './colour';

interface Case {
  colour: string | null;
  background: string;
  expected: string;
  why: string;
}

// One table for this rule and the engine's, which draws the saved text by it.
const { cases } = JSON.parse(
  readFileSync(
    join(import.meta.dirname, '../../../../engine/tests/data/readable_colour_cases.json'),
    'utf8',
  ),
) as { cases: Case[] };

describe('readableColour', () => {
  it.each(cases)('$why', ({ colour, background, expected }) => {
    expect(readableColour(colour, background)).toBe(expected);
  });

  it('linearises the channels before weighing them', () => {
    expect(relativeLuminance('#ffffff')).toBeCloseTo(1, 10);
    expect(relativeLuminance('#808080')).toBeCloseTo(0.2158605, 6);
    expect(relativeLuminance('#0a0a0a')).toBeCloseTo(10 / 255 / 12.92, 10);
  });
});
