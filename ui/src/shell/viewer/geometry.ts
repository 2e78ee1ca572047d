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
  /** Per page: offset of its top edge from the top of the column, in increasing order. */
  tops: number[];
  heights: number[];
  /** Full height of the column, margins included. */
  height: number;
}

/** How a column spaces its pages. */
export interface ColumnSpacing {
  /** Above the first page and below the last. */
  margin: number;
  gap: number;
}

const PAGE_COLUMN: ColumnSpacing = { margin: COLUMN_MARGIN_Y, gap: PAGE_GAP };

/**
 * Pages stacked in order at one width, each as tall as its own aspect ratio makes it. The only
 * pass over every page: everything that follows a scroll searches its result.
 */
export function layoutColumn(
  meta: readonly PageMetrics[],
  pageWidth: number,
  spacing: ColumnSpacing = PAGE_COLUMN,
): ColumnLayout {
  const tops: number[] = new Array<number>(meta.length);
  const heights: number[] = new Array<number>(meta.length);
  let y = spacing.margin;
  for (let index = 0; index < meta.length; index += 1) {
    const page = meta[index] as PageMetrics;
    if (index > 0) y += spacing.gap;
    const height = (pageWidth * page.hPt) / (page.wPt || 1);
    tops[index] = y;
    heights[index] = height;
    y += height;
  }
  return { pageWidth, tops, heights, height: y + spacing.margin };
}

/** How many of the sorted `tops` are at or above `y`. */
function countAtOrAbove(tops: readonly number[], y: number): number {
  let low = 0;
  let high = tops.length;
  while (low < high) {
    const middle = (low + high) >>> 1;
    if ((tops[middle] as number) <= y) low = middle + 1;
    else high = middle;
  }
  return low;
}

/** The page whose top is closest to the scroll offset; on a tie the earlier page. */
export function nearestPage(tops: readonly number[], scrollTop: number): number {
  if (tops.length === 0) return 0;
  const after = countAtOrAbove(tops, scrollTop);
  if (after === 0) return 0;
  if (after === tops.length) return tops.length - 1;
  const above = tops[after - 1] as number;
  const below = tops[after] as number;
  return below - scrollTop < scrollTop - above ? after : after - 1;
}

/** Whether the view is scrolled to the column's end, having scrolled at all. */
export function atColumnEnd(layout: ColumnLayout, box: ViewportBox): boolean {
  return box.scrollTop > 0 && box.scrollTop + box.height >= layout.height - 1;
}

/**
 * The page the reader is at: the one whose top is closest to the view's top. The last pages of a
 * document never scroll up to the top, so a view at the column's end is at the page a jump asked
 * for (`jumpedTo`), or else at the last page. A view that cannot scroll stays at the first page.
 */
export function currentPageAt(
  layout: ColumnLayout,
  box: ViewportBox,
  jumpedTo: number | null = null,
): number {
  const nearest = nearestPage(layout.tops, box.scrollTop);
  const last = layout.tops.length - 1;
  if (last <= 0 || !atColumnEnd(layout, box)) return nearest;
  return jumpedTo === null ? last : Math.min(last, Math.max(nearest, jumpedTo));
}

/** First and last index (inclusive) of the pages that reach into [top, bottom]; null for none. */
export function pagesBetween(
  layout: ColumnLayout,
  top: number,
  bottom: number,
): { first: number; last: number } | null {
  const { tops, heights } = layout;
  // The last page starting at or above `bottom`, then back over those that end above `top`.
  const last = countAtOrAbove(tops, bottom) - 1;
  if (last < 0) return null;
  let first = Math.max(0, countAtOrAbove(tops, top) - 1);
  if ((tops[first] as number) + (heights[first] as number) < top) first += 1;
  return first > last ? null : { first, last };
}

/** Indices of the pages that reach into the visible area widened by `lookAhead` on both ends. */
export function pagesNearView(
  layout: ColumnLayout,
  viewport: ViewportBox,
  lookAhead = RENDER_LOOK_AHEAD,
): number[] {
  const range = pagesBetween(
    layout,
    viewport.scrollTop - lookAhead,
    viewport.scrollTop + viewport.height + lookAhead,
  );
  if (!range) return [];
  return Array.from({ length: range.last - range.first + 1 }, (_, offset) => range.first + offset);
}

/**
 * A place in the document that survives zoom and resizing: a page and how far down it the view's
 * top edge stands, as a fraction of the page's height (0 at its top edge, 1 at its bottom).
 */
export interface ReadingPosition {
  page: number;
  fraction: number;
}

export const DOCUMENT_START: ReadingPosition = { page: 0, fraction: 0 };

/** Where the view's top edge stands at `scrollTop`. A gap between pages counts as the bottom of the page above it. */
export function readingPositionAt(layout: ColumnLayout, scrollTop: number): ReadingPosition {
  const page = Math.max(0, countAtOrAbove(layout.tops, scrollTop) - 1);
  const top = layout.tops[page];
  const height = layout.heights[page];
  if (top === undefined || height === undefined || height <= 0) return DOCUMENT_START;
  if (scrollTop <= top) return { page, fraction: 0 };
  return { page, fraction: Math.min(1, (scrollTop - top) / height) };
}

/** The scroll offset that puts `position` at the view's top edge; past the end means the last page. */
export function scrollTopFor(layout: ColumnLayout, position: ReadingPosition): number {
  const count = layout.tops.length;
  if (count === 0) return 0;
  const page = Math.min(Math.max(0, position.page), count - 1);
  const fraction = position.page >= count ? 0 : position.fraction;
  const top = layout.tops[page] as number;
  // The first page's top margin belongs to it: the start of a document is the top of the column.
  if (page === 0 && fraction === 0) return 0;
  return top + fraction * (layout.heights[page] as number);
}

/**
 * The zoom at which the whole of a page shows in a view `box` big, with a gap's room above and
 * below; never wider than zoom 1, which already fits the width.
 */
export function fitPageZoom(box: ViewportBox, page: PageMetrics | undefined): number {
  const available = box.width - WIDTH_ALLOWANCE;
  if (!page || !(page.wPt > 0 && page.hPt > 0) || available <= 0) return 1;
  const width = Math.min(available, ((box.height - 2 * PAGE_GAP) * page.wPt) / page.hPt);
  return Math.min(1, Math.max(0.25, width / available));
}
