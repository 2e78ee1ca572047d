import type { PageMetrics } from '../../shell/rendering';

/** Fewer pages get bigger tiles, so a short document fills the grid. */
export function baseTileSize(pageCount: number): number {
  if (pageCount <= 1) return 460;
  if (pageCount === 2) return 340;
  if (pageCount <= 4) return 250;
  return 158;
}

/** The tile width at this zoom, never wider than the grid (when the grid's width is known). */
export function tileSize(pageCount: number, zoom: number, gridWidth: number | null): number {
  const size = Math.round(baseTileSize(pageCount) * zoom);
  return gridWidth !== null && gridWidth > 0 ? Math.min(size, gridWidth) : size;
}

/** Width over height of the page, or a portrait 3 / 4 when its size is unknown. */
export function aspectOf(page: PageMetrics | undefined): number {
  return page && page.wPx > 0 && page.hPx > 0 ? page.wPx / page.hPx : 3 / 4;
}

/** How much a page turned sideways must shrink to stay inside its own upright tile. */
export function sidewaysScale(page: PageMetrics | undefined): number {
  if (!page || !(page.wPx > 0 && page.hPx > 0)) return 0.78;
  return Math.min(page.wPx / page.hPx, page.hPx / page.wPx);
}
