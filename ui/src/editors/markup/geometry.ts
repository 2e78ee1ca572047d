import type { NormRect } from '../../shell/rendering';
import type { NormPoint } from './items';

/** A rubber band smaller than this on either side adds nothing. */
export const MIN_DRAWN = { nw: 0.008, nh: 0.006 } as const;
/** Resizing never makes an item smaller than this. */
export const MIN_RESIZED = { nw: 0.012, nh: 0.01 } as const;

const clamp = (value: number, low: number, high: number) => Math.min(high, Math.max(low, value));
const onPage = (point: NormPoint): NormPoint => ({
  nx: clamp(point.nx, 0, 1),
  ny: clamp(point.ny, 0, 1),
});

/** The rectangle between the press point and the pointer, cut to the page. */
export function bandRect(press: NormPoint, pointer: NormPoint): NormRect {
  const a = onPage(press);
  const b = onPage(pointer);
  return {
    nx: Math.min(a.nx, b.nx),
    ny: Math.min(a.ny, b.ny),
    nw: Math.abs(a.nx - b.nx),
    nh: Math.abs(a.ny - b.ny),
  };
}

/** Whether a released band is big enough to become an item. */
export function bandKeeps(band: NormRect): boolean {
  return band.nw >= MIN_DRAWN.nw && band.nh >= MIN_DRAWN.nh;
}

/**
 * Where an item goes when the pointer that grabbed it at `grab` (the pointer's offset from the
 * item's top-left corner) stands at `pointer`: its size stays and it stays on the page.
 */
export function movedRect(start: NormRect, grab: NormPoint, pointer: NormPoint): NormRect {
  return {
    nx: clamp(pointer.nx - grab.nx, 0, Math.max(0, 1 - start.nw)),
    ny: clamp(pointer.ny - grab.ny, 0, Math.max(0, 1 - start.nh)),
    nw: start.nw,
    nh: start.nh,
  };
}

export type Corner = 'top-left' | 'top-right' | 'bottom-left' | 'bottom-right';

export const CORNERS: readonly Corner[] = ['top-left', 'top-right', 'bottom-left', 'bottom-right'];

/** One side of a resized rectangle: from the fixed edge to the pointer, at least `least` long. */
function span(fixed: number, pointer: number, least: number, awayIfEqual: 1 | -1) {
  const size = Math.max(Math.abs(pointer - fixed), least);
  const direction = pointer === fixed ? awayIfEqual : Math.sign(pointer - fixed);
  const start = clamp(direction > 0 ? fixed : fixed - size, 0, Math.max(0, 1 - size));
  return { start, size };
}

/**
 * The rectangle while `corner` is dragged to `pointer`: it spans the opposite corner and the
 * pointer, kept on the page and never below the smallest resized size.
 */
export function resizedRect(start: NormRect, corner: Corner, pointer: NormPoint): NormRect {
  const p = onPage(pointer);
  const left = corner === 'top-left' || corner === 'bottom-left';
  const top = corner === 'top-left' || corner === 'top-right';
  const fixedX = left ? start.nx + start.nw : start.nx;
  const fixedY = top ? start.ny + start.nh : start.ny;
  const x = span(fixedX, p.nx, MIN_RESIZED.nw, left ? -1 : 1);
  const y = span(fixedY, p.ny, MIN_RESIZED.nh, top ? -1 : 1);
  return { nx: x.start, ny: y.start, nw: x.size, nh: y.size };
}

export const SIGNATURE_WIDTH = 0.26;
export const SIGNATURE_ASPECT = 0.42;

/**
 * A signature placed with its top-left corner at `point`: a quarter-and-a-bit of the page wide,
 * and on screen 0.42 times as high as wide whatever the page's shape. Not kept on the page.
 */
export function signatureRect(point: NormPoint, pageWidth: number, pageHeight: number): NormRect {
  return {
    nx: point.nx,
    ny: point.ny,
    nw: SIGNATURE_WIDTH,
    nh: SIGNATURE_WIDTH * (pageWidth / pageHeight) * SIGNATURE_ASPECT,
  };
}
