import type { NormRect } from '../../shell/rendering';

/** The smallest width or height a drag leaves the crop box. */
export const MIN_CROP_SIZE = 0.05;

export const MARGIN_MAX = 25;
export const INITIAL_MARGIN = 6;

export const WHOLE_PAGE: NormRect = { nx: 0, ny: 0, nw: 1, nh: 1 };

/** The same margin, in whole percent of the page, on all four sides. */
export function evenMargin(percent: number): NormRect {
  const m = percent / 100;
  return { nx: m, ny: m, nw: 1 - 2 * m, nh: 1 - 2 * m };
}

export const INITIAL_CROP: NormRect = evenMargin(INITIAL_MARGIN);

/** Cropping to this would change nothing worth writing. */
export function coversWholePage(rect: NormRect): boolean {
  return !(rect.nx > 0.001 || rect.ny > 0.001 || rect.nw < 0.999 || rect.nh < 0.999);
}

/**
 * The box around the content of every page that has any, in fractions of each page: one box
 * applies to every page, so it must hold the running header of one and the page number of
 * another. Null when every page is blank.
 */
export function contentOfAllPages(bounds: readonly (NormRect | null)[]): NormRect | null {
  let left = Infinity;
  let top = Infinity;
  let right = -Infinity;
  let bottom = -Infinity;
  for (const box of bounds) {
    if (!box) continue;
    left = Math.min(left, box.nx);
    top = Math.min(top, box.ny);
    right = Math.max(right, box.nx + box.nw);
    bottom = Math.max(bottom, box.ny + box.nh);
  }
  if (left === Infinity) return null;
  return { nx: left, ny: top, nw: right - left, nh: bottom - top };
}

/** Detected content, with a hundredth of the page added on each side so nothing touches the edge. */
export function aroundContent(content: NormRect): NormRect {
  return {
    nx: Math.max(0, content.nx - 0.01),
    ny: Math.max(0, content.ny - 0.01),
    nw: Math.min(1, content.nw + 0.02),
    nh: Math.min(1, content.nh + 0.02),
  };
}

/** What a drag holds: the whole box, or one of its corners. */
export type CropGrip = 'move' | 'top-left' | 'top-right' | 'bottom-left' | 'bottom-right';

const clamp01 = (value: number) => Math.min(1, Math.max(0, value));

/** The moving edge, clamped to the page, and kept MIN_CROP_SIZE away from the fixed one. */
function dragLow(start: number, delta: number, high: number): number {
  const low = clamp01(start + delta);
  return high - low < MIN_CROP_SIZE ? high - MIN_CROP_SIZE : low;
}

function dragHigh(start: number, delta: number, low: number): number {
  const high = clamp01(start + delta);
  return high - low < MIN_CROP_SIZE ? low + MIN_CROP_SIZE : high;
}

/**
 * The box after a drag of (dx, dy), in fractions of the page, from where it was when the drag
 * began. Moving keeps the size inside the page; a corner moves its two edges.
 */
export function dragRect(start: NormRect, grip: CropGrip, dx: number, dy: number): NormRect {
  if (grip === 'move') {
    return {
      nx: Math.max(0, Math.min(start.nx + dx, 1 - start.nw)),
      ny: Math.max(0, Math.min(start.ny + dy, 1 - start.nh)),
      nw: start.nw,
      nh: start.nh,
    };
  }
  let left = start.nx;
  let right = start.nx + start.nw;
  let top = start.ny;
  let bottom = start.ny + start.nh;
  if (grip === 'top-left' || grip === 'bottom-left') left = dragLow(left, dx, right);
  else right = dragHigh(right, dx, left);
  if (grip === 'top-left' || grip === 'top-right') top = dragLow(top, dy, bottom);
  else bottom = dragHigh(bottom, dy, top);
  return { nx: left, ny: top, nw: right - left, nh: bottom - top };
}
