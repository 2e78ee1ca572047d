import { describe, expect, it } from 'vitest';
import { aspectOf, baseTileSize, sidewaysScale, tileSize } from './tiles';

const page = (wPx: number, hPx: number) => ({ wPx, hPx, wPt: wPx, hPt: hPx });

describe('rotate editor tiles', () => {
  it.each([
    [1, 460],
    [2, 340],
    [3, 250],
    [4, 250],
    [5, 158],
    [300, 158],
  ])('%d pages start from %d px', (count, size) => {
    expect(baseTileSize(count)).toBe(size);
  });

  it.each([
    [3, 1, null, 250],
    [3, 1.15, null, 288],
    [5, 0.25, null, 40],
    [1, 2, 600, 600],
    [1, 1, 600, 460],
    [2, 1, 0, 340],
  ])('%d pages at zoom %d in a grid %s px wide: %d px', (count, zoom, grid, size) => {
    expect(tileSize(count, zoom, grid)).toBe(size);
  });

  it.each([
    [page(800, 1000), 0.8, 0.8],
    [page(1000, 500), 2, 0.5],
    [page(0, 0), 0.75, 0.78],
    [undefined, 0.75, 0.78],
  ])('a page of %j has aspect %d and shrinks by %d turned sideways', (p, aspect, scale) => {
    expect(aspectOf(p)).toBe(aspect);
    expect(sidewaysScale(p)).toBe(scale);
  });
});
