import { describe, expect, it } from 'vitest';
import type { PageMetrics } from '../rendering';
import {
  displayedPageWidth,
  fitPageZoom,
  layoutColumn,
  currentPageAt,
  nearestPage,
  pagesBetween,
  pagesNearView,
  readingPositionAt,
  scrollTopFor,
} from './geometry';

const page = (wPt: number, hPt: number): PageMetrics => ({ wPx: 0, hPx: 0, wPt, hPt });

describe('displayedPageWidth', () => {
  it.each([
    { viewer: 1056, zoom: 1, width: 1000 },
    { viewer: 1056, zoom: 0.5, width: 500 },
    { viewer: 1056, zoom: 2.5, width: 2500 },
    { viewer: 1056, zoom: 0.2, width: 240 },
    { viewer: 200, zoom: 1, width: 240 },
    { viewer: 296, zoom: 1, width: 240 },
    { viewer: 297, zoom: 1, width: 241 },
    { viewer: null, zoom: 1, width: 800 },
    { viewer: null, zoom: 0.25, width: 240 },
    { viewer: null, zoom: 1.5, width: 1200 },
  ])('is $width px in a viewer $viewer px wide at zoom $zoom', ({ viewer, zoom, width }) => {
    expect(displayedPageWidth(viewer, zoom)).toBe(width);
  });
});

describe('layoutColumn', () => {
  it('stacks pages 20 px apart inside 32 px margins, each as tall as its aspect ratio', () => {
    const layout = layoutColumn([page(842, 595), page(612, 792), page(595, 842)], 1000);
    const landscape = (1000 * 595) / 842; // 706.65…, not rounded
    const letter = (1000 * 792) / 612;
    const portrait = (1000 * 842) / 595;
    expect(layout.pageWidth).toBe(1000);
    expect(layout.heights[0]).toBeCloseTo(706.6508, 4);
    expect(layout.heights).toEqual([landscape, letter, portrait]);
    expect(layout.tops).toEqual([32, 32 + landscape + 20, 32 + landscape + 20 + letter + 20]);
    expect(layout.height).toBeCloseTo(32 + landscape + letter + portrait + 2 * 20 + 32, 6);
  });

  it('leaves only the margins for a document without pages', () => {
    expect(layoutColumn([], 800)).toEqual({ pageWidth: 800, tops: [], heights: [], height: 64 });
  });
});

describe('nearestPage', () => {
  const tops = [32, 1032, 2032, 3032];
  it.each([
    { scrollTop: 0, page: 0 },
    { scrollTop: 531, page: 0 },
    // Halfway between two tops: the earlier page wins.
    { scrollTop: 532, page: 0 },
    { scrollTop: 533, page: 1 },
    { scrollTop: 2100, page: 2 },
    { scrollTop: 99_999, page: 3 },
  ])('at scroll offset $scrollTop is page $page', ({ scrollTop, page }) => {
    expect(nearestPage(tops, scrollTop)).toBe(page);
  });
});

describe('currentPageAt', () => {
  // Three pages 400 px tall in a 700 px view: the last page's top (904) is never at the top.
  const layout = layoutColumn(
    Array.from({ length: 3 }, () => page(100, 100)),
    400,
  );
  const end = layout.height - 700;
  it.each([
    { scrollTop: 0, jumpedTo: null, page: 0, why: 'the start' },
    { scrollTop: 452, jumpedTo: null, page: 1, why: 'page 2 at the top' },
    { scrollTop: end - 2, jumpedTo: null, page: 1, why: 'just short of the end' },
    { scrollTop: end, jumpedTo: null, page: 2, why: 'the end of the column' },
    { scrollTop: end, jumpedTo: 2, page: 2, why: 'the end after a jump to the last page' },
    { scrollTop: 452, jumpedTo: 2, page: 1, why: 'short of the end after a jump' },
  ])('is page $page at $why', ({ scrollTop, jumpedTo, page: expected }) => {
    expect(currentPageAt(layout, { width: 500, height: 700, scrollTop }, jumpedTo)).toBe(expected);
  });

  it('is the page a jump asked for when the end of a longer column stops the scroll short of it', () => {
    // Six pages: a jump to the fifth lands at the end, where the sixth is the last.
    const six = layoutColumn(
      Array.from({ length: 6 }, () => page(100, 100)),
      400,
    );
    const box = { width: 500, height: 700, scrollTop: six.height - 700 };
    expect(currentPageAt(six, box, 4)).toBe(4);
    expect(currentPageAt(six, box)).toBe(5);
  });

  it('stays at the first page of a document that fits the view', () => {
    expect(currentPageAt(layout, { width: 500, height: 5000, scrollTop: 0 })).toBe(0);
  });
});

describe('pagesNearView', () => {
  // Pages 1000 px tall: tops 32, 1052, 2072, 3092, 4112.
  const layout = layoutColumn(
    Array.from({ length: 5 }, () => page(100, 100)),
    1000,
  );

  it.each([
    // The look-ahead reaches 600 px below the visible bottom edge: 0 + 400 + 600 < 1052…
    { scrollTop: 0, height: 400, near: [0] },
    // …and 52 + 400 + 600 touches page 1's top.
    { scrollTop: 52, height: 400, near: [0, 1] },
    { scrollTop: 2072, height: 800, near: [1, 2, 3] },
    // 600 px above: page 2 ends at 3072, so an offset of 3672 still reaches it, 3673 does not.
    { scrollTop: 3672, height: 100, near: [2, 3, 4] },
    { scrollTop: 3673, height: 100, near: [3, 4] },
  ])('with offset $scrollTop and height $height reaches $near', ({ scrollTop, height, near }) => {
    expect(pagesNearView(layout, { width: 1056, height, scrollTop })).toEqual(near);
  });
});

describe('reading positions', () => {
  // Pages 1000 px tall: tops 32, 1052, 2072, 3092, 4112.
  const layout = layoutColumn(
    Array.from({ length: 5 }, () => page(100, 100)),
    1000,
  );

  it.each([
    { scrollTop: 0, position: { page: 0, fraction: 0 } },
    { scrollTop: 32, position: { page: 0, fraction: 0 } },
    { scrollTop: 532, position: { page: 0, fraction: 0.5 } },
    // The gap under a page counts as that page's bottom.
    { scrollTop: 1040, position: { page: 0, fraction: 1 } },
    { scrollTop: 1052, position: { page: 1, fraction: 0 } },
    { scrollTop: 4362, position: { page: 4, fraction: 0.25 } },
  ])('at offset $scrollTop is $position', ({ scrollTop, position }) => {
    expect(readingPositionAt(layout, scrollTop)).toEqual(position);
  });

  it.each([
    { position: { page: 0, fraction: 0 }, scrollTop: 0 },
    { position: { page: 2, fraction: 0 }, scrollTop: 2072 },
    { position: { page: 2, fraction: 0.5 }, scrollTop: 2572 },
    // A document that lost pages: the last one's top.
    { position: { page: 9, fraction: 0.5 }, scrollTop: 4112 },
  ])('puts $position at offset $scrollTop', ({ position, scrollTop }) => {
    expect(scrollTopFor(layout, position)).toBe(scrollTop);
  });

  it('keeps the point under the top through a change of width', () => {
    const wide = layoutColumn(
      Array.from({ length: 5 }, () => page(100, 100)),
      1700,
    );
    const position = readingPositionAt(layout, 3342);
    expect(position).toEqual({ page: 3, fraction: 0.25 });
    expect(readingPositionAt(wide, scrollTopFor(wide, position))).toEqual(position);
    expect(scrollTopFor(wide, position)).toBe(32 + 3 * 1720 + 425);
  });
});

describe('pagesBetween', () => {
  const layout = layoutColumn(
    Array.from({ length: 5 }, () => page(100, 100)),
    1000,
  );
  it.each([
    { top: -100, bottom: 10, range: null },
    { top: 0, bottom: 32, range: { first: 0, last: 0 } },
    // Only the gap between pages 0 and 1.
    { top: 1033, bottom: 1051, range: null },
    { top: 1032, bottom: 1052, range: { first: 0, last: 1 } },
    { top: 2500, bottom: 99_999, range: { first: 2, last: 4 } },
    { top: 5113, bottom: 6000, range: null },
  ])('from $top to $bottom is $range', ({ top, bottom, range }) => {
    expect(pagesBetween(layout, top, bottom)).toEqual(range);
  });
});

describe('fitPageZoom', () => {
  it.each([
    // A portrait A4 page in a wide, short view: its height decides.
    {
      box: { width: 1056, height: 740, scrollTop: 0 },
      page: page(595, 842),
      zoom: (700 * 595) / 842 / 1000,
    },
    // A landscape page in a tall view: the width already fits.
    { box: { width: 1056, height: 1400, scrollTop: 0 }, page: page(842, 595), zoom: 1 },
    // A strip far taller than wide is held at the smallest zoom.
    { box: { width: 1056, height: 400, scrollTop: 0 }, page: page(100, 5000), zoom: 0.25 },
    { box: { width: 1056, height: 740, scrollTop: 0 }, page: undefined, zoom: 1 },
  ])(
    'fits $page.wPt × $page.hPt in $box.width × $box.height at $zoom',
    ({ box, page: metrics, zoom }) => {
      expect(fitPageZoom(box, metrics)).toBeCloseTo(zoom, 6);
    },
  );
});
