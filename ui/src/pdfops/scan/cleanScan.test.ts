import { describe, expect, it } from 'vitest';
import { adaptiveThreshold, limitScanSize, lumaOf } from './cleanScan';

describe('limitScanSize', () => {
  it.each([
    [4032, 3024, 2000, 1500],
    [1500, 1000, 1500, 1000],
    [3000, 2000, 2000, 1333],
    [1000, 3001, 666, 2000],
    [20000, 3, 2000, 1],
  ])('%i × %i becomes %i × %i', (w, h, width, height) =>
    expect(limitScanSize(w, h)).toEqual({ width, height }),
  );
});

describe('adaptiveThreshold', () => {
  const uniform = (value: number, size = 40) => new Uint8Array(size * size).fill(value);

  it('leaves a white page white and a black page black', () => {
    expect(adaptiveThreshold(uniform(255), 40, 40).every((v) => v === 255)).toBe(true);
    expect(adaptiveThreshold(uniform(0), 40, 40).every((v) => v === 0)).toBe(true);
  });

  it('inks what is darker than 85 % of its surroundings, even on a grey page', () => {
    const page = uniform(200);
    page[20 * 40 + 20] = 169; // below 0.85 × ~200
    page[10 * 40 + 10] = 175; // above it
    const out = adaptiveThreshold(page, 40, 40);
    expect(out[20 * 40 + 20]).toBe(0);
    expect(out[10 * 40 + 10]).toBe(255);
    expect(out[0]).toBe(255);
  });

  it('reads luma from colour samples and ignores alpha', () => {
    const rgba = new Uint8ClampedArray([255, 0, 0, 0, 0, 255, 0, 255, 10, 20, 30, 128]);
    expect(Array.from(lumaOf(rgba))).toEqual([76, 149, 18]);
  });
});
