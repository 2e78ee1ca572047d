import { describe, expect, it } from 'vitest';
import type { NormRect } from '../../shell/rendering';
import {
  aroundContent,
  contentOfAllPages,
  coversWholePage,
  dragRect,
  evenMargin,
  INITIAL_CROP,
  MIN_CROP_SIZE,
  type CropGrip,
} from './rects';

const rect = (nx: number, ny: number, nw: number, nh: number): NormRect => ({ nx, ny, nw, nh });

function expectRect(actual: NormRect, expected: NormRect) {
  for (const key of ['nx', 'ny', 'nw', 'nh'] as const) {
    expect(actual[key], key).toBeCloseTo(expected[key], 10);
  }
}

describe('dragging the crop box', () => {
  const start = rect(0.2, 0.3, 0.4, 0.5);

  it.each([
    ['a little', 0.1, -0.1, rect(0.3, 0.2, 0.4, 0.5)],
    ['past the left and top', -0.5, -0.9, rect(0, 0, 0.4, 0.5)],
    ['past the right and bottom', 0.7, 0.6, rect(0.6, 0.5, 0.4, 0.5)],
    ['nowhere', 0, 0, start],
  ])('moves it %s, keeping its size inside the page', (_, dx, dy, expected) => {
    expectRect(dragRect(start, 'move', dx, dy), expected);
  });

  it.each([
    // grip, dx, dy → expected; the opposite edges stay where they were
    ['top-left', 0.1, 0.1, rect(0.3, 0.4, 0.3, 0.4)],
    ['top-left', -0.5, -0.5, rect(0, 0, 0.6, 0.8)],
    ['top-right', 0.1, -0.1, rect(0.2, 0.2, 0.5, 0.6)],
    ['top-right', 0.9, -0.9, rect(0.2, 0, 0.8, 0.8)],
    ['bottom-left', -0.1, 0.1, rect(0.1, 0.3, 0.5, 0.6)],
    ['bottom-right', 0.1, 0.1, rect(0.2, 0.3, 0.5, 0.6)],
    ['bottom-right', 2, 2, rect(0.2, 0.3, 0.8, 0.7)],
  ] as [CropGrip, number, number, NormRect][])(
    'resizes from the %s corner by (%d, %d)',
    (grip, dx, dy, expected) => {
      expectRect(dragRect(start, grip, dx, dy), expected);
    },
  );

  it.each([
    // Each corner dragged far past the opposite one: the box keeps 0.05 × 0.05 at the fixed edges.
    ['top-left', 0.9, 0.9, rect(0.55, 0.75, 0.05, 0.05)],
    ['top-right', -0.9, 0.9, rect(0.2, 0.75, 0.05, 0.05)],
    ['bottom-left', 0.9, -0.9, rect(0.55, 0.3, 0.05, 0.05)],
    ['bottom-right', -0.9, -0.9, rect(0.2, 0.3, 0.05, 0.05)],
    // Just inside the minimum on one axis only.
    ['bottom-right', -0.37, 0, rect(0.2, 0.3, 0.05, 0.5)],
    ['top-left', 0, 0.47, rect(0.2, 0.75, 0.4, 0.05)],
  ] as [CropGrip, number, number, NormRect][])(
    'never lets the %s corner make it smaller than 0.05 (%d, %d)',
    (grip, dx, dy, expected) => {
      const dragged = dragRect(start, grip, dx, dy);
      expectRect(dragged, expected);
      expect(dragged.nw).toBeGreaterThanOrEqual(MIN_CROP_SIZE - 1e-12);
      expect(dragged.nh).toBeGreaterThanOrEqual(MIN_CROP_SIZE - 1e-12);
    },
  );

  it('allows exactly the minimum', () => {
    expectRect(dragRect(start, 'bottom-right', -0.35, -0.45), rect(0.2, 0.3, 0.05, 0.05));
  });
});

describe('quick settings', () => {
  it.each([
    [0, rect(0, 0, 1, 1)],
    [6, rect(0.06, 0.06, 0.88, 0.88)],
    [25, rect(0.25, 0.25, 0.5, 0.5)],
  ])('an even margin of %d%% is %j', (percent, expected) => {
    expectRect(evenMargin(percent), expected);
  });

  it('starts at the 6% margin', () => {
    expectRect(INITIAL_CROP, rect(0.06, 0.06, 0.88, 0.88));
  });

  it.each([
    [rect(0, 0, 1, 1), true],
    [rect(0.001, 0.0005, 0.999, 0.9995), true],
    [evenMargin(0), true],
    [rect(0.002, 0, 0.998, 1), false],
    [rect(0, 0, 0.998, 1), false],
    [rect(0, 0, 1, 0.5), false],
    [evenMargin(1), false],
  ])('%j covers the whole page: %s', (r, whole) => {
    expect(coversWholePage(r)).toBe(whole);
  });

  it.each([
    [rect(0.2, 0.1, 0.5, 0.6), rect(0.19, 0.09, 0.52, 0.62)],
    [rect(0, 0.005, 1, 0.99), rect(0, 0, 1, 1)],
    [rect(0.3, 0.3, 0.7, 0.7), rect(0.29, 0.29, 0.72, 0.72)],
  ])('content %j is cropped to %j', (content, expected) => {
    expectRect(aroundContent(content), expected);
  });

  it.each([
    ['one page', [rect(0.2, 0.1, 0.5, 0.6)], rect(0.2, 0.1, 0.5, 0.6)],
    [
      'a header on one page and a page number on another',
      [rect(0.1, 0.2, 0.8, 0.6), rect(0.3, 0.05, 0.4, 0.03), rect(0.45, 0.9, 0.1, 0.04)],
      rect(0.1, 0.05, 0.8, 0.89),
    ],
    [
      'blank pages count for nothing',
      [null, rect(0.2, 0.1, 0.5, 0.6), null],
      rect(0.2, 0.1, 0.5, 0.6),
    ],
    ['a wide page and a tall one', [rect(0, 0.4, 1, 0.2), rect(0.4, 0, 0.2, 1)], rect(0, 0, 1, 1)],
  ] as const)('the content of every page: %s', (_name, bounds, expected) => {
    const union = contentOfAllPages(bounds);
    expect(union).not.toBeNull();
    if (union) expectRect(union, expected);
  });

  it('finds no content when every page is blank', () => {
    expect(contentOfAllPages([null, null])).toBeNull();
    expect(contentOfAllPages([])).toBeNull();
  });
});
