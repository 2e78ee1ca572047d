import { describe, expect, it } from 'vitest';
import {
  bandKeeps,
  bandRect,
  movedRect,
  resizedRect,
  signatureRect,
  type Corner,
} from './geometry';

const rounded = (rect: { nx: number; ny: number; nw: number; nh: number }) =>
  [rect.nx, rect.ny, rect.nw, rect.nh].map((v) => Math.round(v * 10000) / 10000);

describe('the rubber band', () => {
  it.each([
    ['exactly the smallest size', 0.008, 0.006, true],
    ['too narrow', 0.0079, 0.2, false],
    ['too low', 0.2, 0.0059, false],
    ['a click without a drag', 0, 0, false],
  ])('keeps a band %s: %s', (_, nw, nh, kept) => {
    expect(bandKeeps(bandRect({ nx: 0.5, ny: 0.5 }, { nx: 0.5 + nw, ny: 0.5 + nh }))).toBe(kept);
  });

  it('spans the press and the pointer in any direction, cut to the page', () => {
    expect(rounded(bandRect({ nx: 0.6, ny: 0.4 }, { nx: 0.2, ny: 0.1 }))).toEqual([
      0.2, 0.1, 0.4, 0.3,
    ]);
    expect(rounded(bandRect({ nx: 0.9, ny: 0.9 }, { nx: 1.3, ny: -0.2 }))).toEqual([
      0.9, 0, 0.1, 0.9,
    ]);
  });
});

describe('moving an item', () => {
  const item = { nx: 0.1, ny: 0.1, nw: 0.3, nh: 0.2 };
  const grab = { nx: 0.05, ny: 0.05 };
  it.each([
    ['follows the pointer at its grab offset', { nx: 0.5, ny: 0.5 }, [0.45, 0.45, 0.3, 0.2]],
    ['stops at the right and bottom edges', { nx: 2, ny: 2 }, [0.7, 0.8, 0.3, 0.2]],
    ['stops at the left and top edges', { nx: -1, ny: 0.01 }, [0, 0, 0.3, 0.2]],
  ])('%s', (_, pointer, expected) => {
    expect(rounded(movedRect(item, grab, pointer))).toEqual(expected);
  });

  it('keeps an item taller than the page at the top', () => {
    expect(
      rounded(movedRect({ nx: 0.2, ny: 0, nw: 0.26, nh: 1.2 }, grab, { nx: 0.5, ny: 0.5 })),
    ).toEqual([0.45, 0, 0.26, 1.2]);
  });
});

describe('resizing an item', () => {
  const item = { nx: 0.2, ny: 0.2, nw: 0.4, nh: 0.4 };
  it.each<[string, Corner, { nx: number; ny: number }, number[]]>([
    [
      'spans the opposite corner and the pointer',
      'bottom-right',
      { nx: 0.9, ny: 0.7 },
      [0.2, 0.2, 0.7, 0.5],
    ],
    [
      'about the bottom-right corner from the top left',
      'top-left',
      { nx: 0.1, ny: 0.3 },
      [0.1, 0.3, 0.5, 0.3],
    ],
    ['clamped to the page', 'bottom-right', { nx: 1.5, ny: 1.5 }, [0.2, 0.2, 0.8, 0.8]],
    [
      'never below the smallest size',
      'bottom-right',
      { nx: 0.2, ny: 0.2 },
      [0.2, 0.2, 0.012, 0.01],
    ],
    [
      'the smallest size away from the fixed corner',
      'top-left',
      { nx: 0.6, ny: 0.6 },
      [0.588, 0.59, 0.012, 0.01],
    ],
    ['past the fixed corner, flipped', 'bottom-right', { nx: 0.1, ny: 0.1 }, [0.1, 0.1, 0.1, 0.1]],
  ])('%s', (_, corner, pointer, expected) => {
    expect(rounded(resizedRect(item, corner, pointer))).toEqual(expected);
  });

  it('keeps the smallest size on the page at its edge', () => {
    const atEdge = { nx: 0.9, ny: 0.9, nw: 0.1, nh: 0.1 };
    expect(rounded(resizedRect(atEdge, 'top-left', { nx: 1, ny: 1 }))).toEqual([
      0.988, 0.99, 0.012, 0.01,
    ]);
  });
});

describe('placing a signature', () => {
  it.each([
    ['a letter page', 800, 1035],
    ['a landscape page', 1035, 800],
    ['a square page', 600, 600],
  ])('is 0.26 of %s wide and 0.42 of that high on screen', (_, width, height) => {
    const rect = signatureRect({ nx: 0.9, ny: 0.95 }, width, height);
    expect(rect.nx).toBe(0.9);
    expect(rect.ny).toBe(0.95);
    expect(rect.nw).toBe(0.26);
    expect(rect.nh * height).toBeCloseTo(0.42 * rect.nw * width, 9);
  });
});
