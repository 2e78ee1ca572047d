import { describe, expect, it } from 'vitest';
import { clearLightPaper, padPlacement, uploadSize } from './picture';

describe('an uploaded signature', () => {
  it('loses light paper and keeps ink and grey paper', () => {
    // Four pixels: white paper, paper just above the level, grey paper at the level in one channel, ink.
    const rgba = new Uint8ClampedArray([
      255, 255, 255, 255, 233, 233, 233, 255, 240, 232, 240, 255, 20, 20, 30, 255,
    ]);
    clearLightPaper(rgba);
    expect([rgba[3], rgba[7], rgba[11], rgba[15]]).toEqual([0, 0, 255, 255]);
    expect([...rgba.slice(8, 11)]).toEqual([240, 232, 240]);
  });

  it.each([
    ['a wide scan is reduced to 900 pixels', 1800, 601, { width: 900, height: 301 }],
    ['a small picture is never enlarged', 300, 100, { width: 300, height: 100 }],
    ['a thin strip keeps at least one pixel', 9000, 4, { width: 900, height: 1 }],
  ])('%s', (_, width, height, expected) => {
    expect(uploadSize(width, height)).toEqual(expected);
  });

  it.each([
    [
      'a picture of the pad’s shape fills 0.92 of it',
      520,
      200,
      { x: 20.8, y: 8, width: 478.4, height: 184 },
    ],
    [
      'a tall picture is fitted to the height and centred',
      100,
      400,
      { x: 237, y: 8, width: 46, height: 184 },
    ],
  ])('%s', (_, width, height, expected) => {
    const place = padPlacement(width, height);
    for (const key of ['x', 'y', 'width', 'height'] as const) {
      expect(place[key]).toBeCloseTo(expected[key], 9);
    }
  });
});
