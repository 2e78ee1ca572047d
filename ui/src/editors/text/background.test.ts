import { describe, expect, it } from 'vitest';
import { sampleBackground, type PagePixels } from './background';

type Rgb = [number, number, number];

/** A bitmap filled with `fill`, with the pixels that `paint` picks in other colours. */
function bitmap(
  width: number,
  height: number,
  fill: Rgb,
  paint: (x: number, y: number) => Rgb | undefined = () => undefined,
): PagePixels {
  const data = new Uint8ClampedArray(width * height * 4);
  for (let y = 0; y < height; y += 1) {
    for (let x = 0; x < width; x += 1) {
      const [r, g, b] = paint(x, y) ?? fill;
      data.set([r, g, b, 255], (y * width + x) * 4);
    }
  }
  return { width, height, data };
}

describe('sampleBackground', () => {
  it('takes the colour around the box, not the print inside it', () => {
    // Black print inside the box on a cream page.
    const page = bitmap(40, 40, [250, 240, 220], (x, y) =>
      x >= 10 && x <= 30 && y >= 10 && y <= 20 ? [0, 0, 0] : undefined,
    );
    expect(sampleBackground(page, 40, { x0: 10, top: 10, x1: 30, bottom: 20 })).toBe('#faf0dc');
  });

  it('scales the box from layout units to the bitmap', () => {
    // The layout is 20 wide, the bitmap 40: the box lands on pixels 10…30.
    const page = bitmap(40, 40, [0, 128, 255], (x, y) =>
      x >= 10 && x <= 30 && y >= 10 && y <= 20 ? [0, 0, 0] : undefined,
    );
    expect(sampleBackground(page, 20, { x0: 5, top: 5, x1: 15, bottom: 10 })).toBe('#0080ff');
  });

  it('takes the median of each channel, so a stray mark does not tint it', () => {
    // A red rule runs along the row above the box.
    const page = bitmap(40, 40, [255, 255, 255], (_x, y) => (y === 7 ? [255, 0, 0] : undefined));
    expect(sampleBackground(page, 40, { x0: 10, top: 10, x1: 30, bottom: 20 })).toBe('#ffffff');
  });

  it('skips samples off the bitmap, and gives none when all are', () => {
    // Only the row above this box lies on the bitmap; below, left and right fall off it.
    const page = bitmap(10, 10, [16, 32, 48], (_x, y) => (y === 1 ? undefined : [0, 0, 0]));
    expect(sampleBackground(page, 10, { x0: 1, top: 4, x1: 9, bottom: 12 })).toBe('#102030');
    expect(sampleBackground(page, 10, { x0: 20, top: 20, x1: 30, bottom: 30 })).toBeUndefined();
  });
});
