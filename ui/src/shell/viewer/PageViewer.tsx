import { useEffect, useLayoutEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import type { DocumentRenderer, MatchBox } from '../rendering';
import { FindHighlights } from './FindHighlights';
import {
  COLUMN_MARGIN_X,
  displayedPageWidth,
  layoutColumn,
  measureViewport,
  nearestPage,
  pagesNearView,
  type ViewportBox,
} from './geometry';
import { PageSlot } from './PageSlot';
import { XfaNotice } from './XfaNotice';
import './viewer.css';

export interface PageViewerProps {
  renderer: DocumentRenderer;
  /** The document's revision; every slot starts afresh when it changes. */
  revision: number;
  zoom: number;
  /** Page to bring to the top of the view; the viewer calls `onScrolled` once it has acted on it. */
  scrollTarget: number | null;
  onScrolled?: () => void;
  onCurrentPage?: (pageIndex: number) => void;
  onPageCount?: (count: number) => void;
  /** What a tool lays over a page, sized to the page as displayed. */
  overlay?: (pageIndex: number, width: number, height: number) => ReactNode;
  /** Find matches to highlight, with the index of the current one (−1 for none). */
  find?: { results: readonly MatchBox[]; index: number };
  /** A dynamic XFA form shows a notice instead of its (placeholder) pages. */
  isXfa?: boolean;
  /** Reads the scrolling box; replaceable because test environments have no layout. */
  measure?: (viewport: HTMLElement) => ViewportBox;
}

type PageMatches = { match: MatchBox; index: number }[];

const NO_MATCHES: PageMatches = [];

function scrollViewportTo(viewport: HTMLElement, top: number): void {
  if (typeof viewport.scrollTo === 'function') viewport.scrollTo({ top, behavior: 'smooth' });
  else viewport.scrollTop = top;
}

/** The active document's pages in one scrolling column, rendered only as they come near the view. */
export function PageViewer({
  renderer,
  revision,
  zoom,
  scrollTarget,
  onScrolled,
  onCurrentPage,
  onPageCount,
  overlay,
  find,
  isXfa = false,
  measure = measureViewport,
}: PageViewerProps) {
  const meta = renderer.meta;
  const viewport = useRef<HTMLDivElement>(null);
  const [viewerWidth, setViewerWidth] = useState<number | null>(null);
  const layout = useMemo(
    () => layoutColumn(meta, displayedPageWidth(viewerWidth, zoom)),
    [meta, viewerWidth, zoom],
  );
  // Pages that have come near the view during this revision. The set only grows: a slot that was
  // reached keeps its image.
  const [reached, setReached] = useState<{ revision: number; pages: ReadonlySet<number> }>(() => ({
    revision,
    pages: new Set(),
  }));
  const reachedPages = reached.revision === revision ? reached.pages : null;

  // The scroll handlers are installed once; they read the current values from here.
  const measured = viewerWidth !== null;
  const inputs = {
    layout,
    revision,
    measure,
    isXfa,
    measured,
    onCurrentPage,
    onPageCount,
    onScrolled,
  };
  const latest = useRef(inputs);
  useLayoutEffect(() => {
    latest.current = inputs;
  });
  const reportedPage = useRef(0);

  const markPagesNearView = useRef(() => {
    const element = viewport.current;
    const now = latest.current;
    if (!element || !now.measured || now.isXfa) return;
    const near = pagesNearView(now.layout, now.measure(element));
    setReached((previous) => {
      const sameRevision = previous.revision === now.revision;
      if (sameRevision && near.every((page) => previous.pages.has(page))) return previous;
      const pages = new Set(sameRevision ? previous.pages : []);
      for (const page of near) pages.add(page);
      return { revision: now.revision, pages };
    });
  }).current;

  const trackCurrentPage = useRef(() => {
    const element = viewport.current;
    const now = latest.current;
    if (!element || now.isXfa || now.layout.tops.length === 0) return;
    const page = nearestPage(now.layout.tops, now.measure(element).scrollTop);
    if (page === reportedPage.current) return;
    reportedPage.current = page;
    now.onCurrentPage?.(page);
  }).current;

  // Width: measured before the first paint, then again on every resize.
  useLayoutEffect(() => {
    const element = viewport.current;
    if (!element) return;
    const remeasure = () => setViewerWidth(latest.current.measure(element).width);
    remeasure();
    if (typeof ResizeObserver === 'function') {
      const observer = new ResizeObserver(remeasure);
      observer.observe(element);
      return () => observer.disconnect();
    }
    window.addEventListener('resize', remeasure);
    return () => window.removeEventListener('resize', remeasure);
  }, []);

  // Scrolling is checked at most once per frame; a newer scroll replaces a pending check.
  useEffect(() => {
    const element = viewport.current;
    if (!element) return;
    let frame: number | null = null;
    const onScroll = () => {
      if (frame !== null) cancelAnimationFrame(frame);
      frame = requestAnimationFrame(() => {
        frame = null;
        markPagesNearView();
        trackCurrentPage();
      });
    };
    element.addEventListener('scroll', onScroll, { passive: true });
    return () => {
      element.removeEventListener('scroll', onScroll);
      if (frame !== null) cancelAnimationFrame(frame);
    };
  }, [markPagesNearView, trackCurrentPage]);

  // A new layout or revision can bring other pages into reach without any scrolling.
  useLayoutEffect(() => {
    markPagesNearView();
  }, [markPagesNearView, layout, revision, measured, isXfa]);

  // The first show starts at the top; later reports come from scrolling.
  useEffect(() => {
    latest.current.onCurrentPage?.(0);
  }, []);

  const pageCount = meta.length;
  useEffect(() => {
    latest.current.onPageCount?.(pageCount);
  }, [pageCount]);

  useEffect(() => {
    // Wait for the real width, or the target's offset would come from the provisional layout.
    if (scrollTarget === null || !measured) return;
    const element = viewport.current;
    const now = latest.current;
    const top = now.layout.tops[scrollTarget];
    if (element && top !== undefined && !now.isXfa) scrollViewportTo(element, top);
    now.onScrolled?.();
  }, [scrollTarget, measured]);

  const matchesByPage = useMemo(() => {
    const byPage = new Map<number, PageMatches>();
    find?.results.forEach((match, index) => {
      const list = byPage.get(match.page);
      if (list) list.push({ match, index });
      else byPage.set(match.page, [{ match, index }]);
    });
    return byPage;
  }, [find?.results]);

  const width = layout.pageWidth;
  return (
    <div className="page-viewer" ref={viewport}>
      {isXfa ? (
        <XfaNotice />
      ) : (
        <div
          className="page-column"
          style={{ height: layout.height, width: width + 2 * COLUMN_MARGIN_X }}
        >
          {meta.map((_, pageIndex) => {
            const height = layout.heights[pageIndex] ?? 0;
            return (
              <PageSlot
                key={`${revision}:${pageIndex}`}
                renderer={renderer}
                pageIndex={pageIndex}
                top={layout.tops[pageIndex] ?? 0}
                width={width}
                height={height}
                reached={reachedPages?.has(pageIndex) ?? false}
              >
                {find && (
                  <FindHighlights
                    matches={matchesByPage.get(pageIndex) ?? NO_MATCHES}
                    currentIndex={find.index}
                    width={width}
                    height={height}
                  />
                )}
                {overlay?.(pageIndex, width, height)}
              </PageSlot>
            );
          })}
        </div>
      )}
    </div>
  );
}
