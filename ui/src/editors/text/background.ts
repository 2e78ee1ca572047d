import type { LayoutBox } from './editing';

/** RGBA pixels of a page, row by row; ImageData has this shape. */
export interface PagePixels {
  width: number;
  height: number;
  data: Uint8ClampedArray;
}

/** How far outside the box the samples lie, in pixels. */
const SAMPLE_OFFSET = 3;

function hex(value: number): string {
  return value.toString(16).padStart(2, '0');
}

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)]!;
}

/**
 * The colour around a box of the page (layout units, `layoutWidth` wide): the per-channel median
 * of points a few pixels outside its four edges, or none when no point falls on the bitmap.
 */
export function sampleBackground(
  pixels: PagePixels,
  layoutWidth: number,
  box: LayoutBox,
): string | undefined {
  const scale = pixels.width / layoutWidth;
  const x0 = box.x0 * scale;
  const x1 = box.x1 * scale;
  const top = box.top * scale;
  const bottom = box.bottom * scale;
  const points: [number, number][] = [];
  const across = Math.max(1, Math.floor((x1 - x0) / 12));
  for (let x = x0; x <= x1; x += across) {
    points.push([x, top - SAMPLE_OFFSET], [x, bottom + SAMPLE_OFFSET]);
  }
  const down = Math.max(1, Math.floor((bottom - top) / 4));
  for (let y = top; y <= bottom; y += down) {
    points.push([x0 - SAMPLE_OFFSET, y], [x1 + SAMPLE_OFFSET, y]);
  }
  const channels: [number[], number[], number[]] = [[], [], []];
  for (const [px, py] of points) {
    const x = Math.round(px);
    const y = Math.round(py);
    if (x < 0 || y < 0 || x >= pixels.width || y >= pixels.height) continue;
    const at = (y * pixels.width + x) * 4;
    channels.forEach((values, c) => values.push(pixels.data[at + c]!));
  }
  if (channels[0].length === 0) return undefined;
  return `#${channels.map((values) => hex(median(values))).join('')}`;
}
