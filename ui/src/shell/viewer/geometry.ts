import type { PageMetrics } from '../rendering';

/** The viewer's width before it has been measured. */
export const UNMEASURED_WIDTH = 800;
/** Room left beside the pages: the column's side margins plus a scrollbar's worth. */
export const WIDTH_ALLOWANCE = 56;
/** Pages never shrink below this, however narrow the viewer or low the zoom. */
export const MIN_PAGE_WIDTH = 240;
export const PAGE_GAP = 20;
export const COLUMN_MARGIN_Y = 32;
export const COLUMN_MARGIN_X = 24;
/** How far beyond the visible area pages are rendered ahead of time. */
export const RENDER_LOOK_AHEAD = 600;

/** What the viewer needs to know about its scrolling box; stubbed in tests, where nothing lays out. */
export interface ViewportBox {
  /** Inner width, without a vertical scrollbar. */
  width: number;
  height: number;
  scrollTop: number;
}

export function measureViewport(element: HTMLElement): ViewportBox {
  return { width: element.clientWidth, height: element.clientHeight, scrollTop: element.scrollTop };
}

/**
 * The width every page is shown at. Zoom 1 fits the pages to the viewer; `viewerWidth` is null
 * until the viewer has been measured.
 */
export function displayedPageWidth(viewerWidth: number | null, zoom: number): number {
  const available = viewerWidth === null ? UNMEASURED_WIDTH : viewerWidth - WIDTH_ALLOWANCE;
  return Math.max(MIN_PAGE_WIDTH, available * zoom);
}

export interface ColumnLayout {
  pageWidth: number;
  /** Per page: offset of its top edge from the top of the column. */
  tops: number[];
  heights: number[];
  /** Full height of the column, margins included. */
  height: number;
}

/** Pages stacked in order at one width, each as tall as its own aspect ratio makes it. */
export function layoutColumn(meta: readonly PageMetrics[], pageWidth: number): ColumnLayout {
  const tops: number[] = [];
  const heights: number[] = [];
  let y = COLUMN_MARGIN_Y;
  meta.forEach((page, index) => {
    if (index > 0) y += PAGE_GAP;
    const height = (pageWidth * page.hPt) / (page.wPt || 1);
    tops.push(y);
    heights.push(height);
    y += height;
  });
  return { pageWidth, tops, heights, height: y + COLUMN_MARGIN_Y };
}

/** The page whose top is closest to the scroll offset; on a tie the earlier page. */
export function nearestPage(tops: readonly number[], scrollTop: number): number {
  let best = 0;
  let bestDistance = Infinity;
  tops.forEach((top, index) => {
    const distance = Math.abs(top - scrollTop);
    if (distance < bestDistance) {
      best = index;
      bestDistance = distance;
    }
  });
  return best;
}

/** Indices of the pages that reach into the visible area widened by `lookAhead` on both ends. */
export function pagesNearView(
  layout: ColumnLayout,
  viewport: ViewportBox,
  lookAhead = RENDER_LOOK_AHEAD,
): number[] {
  const start = viewport.scrollTop - lookAhead;
  const end = viewport.scrollTop + viewport.height + lookAhead;
  const near: number[] = [];
  layout.tops.forEach((top, index) => {
    const bottom = top + (layout.heights[index] ?? 0);
    if (top <= end && bottom >= start) near.push(index);
  });
  return near;
}
