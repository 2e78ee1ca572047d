import {
  startTransition,
  useCallback,
  useEffect,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
  type ReactNode,
} from 'react';
import type { DocumentRenderer, MatchBox } from '../rendering';
import { useShortcuts } from '../shortcuts';
import { FindHighlights } from './FindHighlights';
import {
  COLUMN_MARGIN_X,
  DOCUMENT_START,
  PAGE_GAP,
  displayedPageWidth,
  fitPageZoom,
  layoutColumn,
  measureViewport,
  atColumnEnd,
  currentPageAt,
  pagesBetween,
  readingPositionAt,
  RENDER_LOOK_AHEAD,
  scrollTopFor,
  type ColumnLayout,
  type ReadingPosition,
  type ViewportBox,
} from './geometry';
import { LinkLayer } from './LinkLayer';
import type { LinkTarget } from './navigation';
import { PageSlot } from './PageSlot';
import { TextLayer } from './TextLayer';
import { useFailedPages, useScrollFrames } from './virtualList';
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
  /** Where the view starts; the top of the document unless given. */
  position?: ReadingPosition;
  /** Where the view stands, after every scroll and after zooming. */
  onPosition?: (position: ReadingPosition) => void;
  /** What a tool lays over a page, sized to the page as displayed. */
  overlay?: (pageIndex: number, width: number, height: number) => ReactNode;
  /** Find matches to highlight, with the index of the current one (−1 for none). */
  find?: { results: readonly MatchBox[]; index: number };
  /** A dynamic XFA form shows a notice instead of its (placeholder) pages. */
  isXfa?: boolean;
  /**
   * The plain reader's extras: links on the pages on screen, followed through `onFollowLink`
   * (internal ones land here), and the page keys. Tool surfaces leave them off.
   */
  reading?: {
    onExternalLink(url: string): void;
    /** Asks for the zoom that shows the whole current page; bumped for each request. */
    fitPageRequest: number;
    onFitPage(zoom: number, page: number): void;
    /** A page to land on at once, as a typed page number does; `serial` tells requests apart. */
    jump?: { page: number; serial: number } | null;
  };
  /** Reads the scrolling box; replaceable because test environments have no layout. */
  measure?: (viewport: HTMLElement) => ViewportBox;
}

type PageMatches = { match: MatchBox; index: number }[];

const NO_MATCHES: PageMatches = [];

/** How far an arrow key scrolls. */
const SCROLL_STEP = 48;

/** Farther than this many view heights, a jump lands at once: a smooth scroll would sweep past thousands of pages. */
const SMOOTH_SCROLL_SCREENS = 20;

/** The pages that have slots (the view with its look-ahead) and the pages actually on screen. */
interface SlotRange {
  first: number;
  last: number;
  firstVisible: number;
  lastVisible: number;
}

const NO_SLOTS: SlotRange = { first: 0, last: -1, firstVisible: 0, lastVisible: -1 };

function slotRange(layout: ColumnLayout, box: ViewportBox): SlotRange {
  const bottom = box.scrollTop + box.height;
  const near = pagesBetween(layout, box.scrollTop - RENDER_LOOK_AHEAD, bottom + RENDER_LOOK_AHEAD);
  if (!near) return NO_SLOTS;
  const visible = pagesBetween(layout, box.scrollTop, bottom);
  return {
    ...near,
    firstVisible: visible?.first ?? 0,
    lastVisible: visible?.last ?? -1,
  };
}

const sameRange = (a: SlotRange, b: SlotRange) =>
  a.first === b.first &&
  a.last === b.last &&
  a.firstVisible === b.firstVisible &&
  a.lastVisible === b.lastVisible;

function scrollViewportTo(viewport: HTMLElement, top: number, smooth: boolean): void {
  if (typeof viewport.scrollTo === 'function') {
    viewport.scrollTo({ top, behavior: smooth ? 'smooth' : 'auto' });
  } else {
    viewport.scrollTop = top;
  }
}

/**
 * The active document's pages in one scrolling column. Only the pages near the view have a slot
 * in the page; the rest of the column is empty space of the right height, so the work of a
 * scroll or a zoom does not grow with the document.
 */
export function PageViewer({
  renderer,
  revision,
  zoom,
  scrollTarget,
  onScrolled,
  onCurrentPage,
  onPageCount,
  position,
  onPosition,
  overlay,
  find,
  isXfa = false,
  reading,
  measure = measureViewport,
}: PageViewerProps) {
  const meta = renderer.meta;
  const viewport = useRef<HTMLDivElement>(null);
  const [viewerWidth, setViewerWidth] = useState<number | null>(null);
  const layout = useMemo(
    () => layoutColumn(meta, displayedPageWidth(viewerWidth, zoom)),
    [meta, viewerWidth, zoom],
  );
  const [range, setRange] = useState<SlotRange>(NO_SLOTS);
  const [failedPages, markFailed] = useFailedPages(revision);

  // The scroll handlers are installed once; they read the current values from here.
  const measured = viewerWidth !== null;
  const inputs = {
    layout,
    measure,
    isXfa,
    measured,
    onCurrentPage,
    onPageCount,
    onScrolled,
    onPosition,
    reading,
  };
  const latest = useRef(inputs);
  useLayoutEffect(() => {
    latest.current = inputs;
  });
  const reportedPage = useRef<number | null>(null);
  const distanceFromReading = useCallback(
    (page: number) => Math.abs(page - (reportedPage.current ?? 0)),
    [],
  );
  // A jump to a page whose top the column's end keeps from the view's top: that page is the
  // current one while the view stays at the end the jump scrolled to.
  const jumpedTo = useRef<{ page: number; reached: boolean } | null>(null);
  // The point of the document at the view's top edge; zooming and resizing keep it there.
  const anchor = useRef<ReadingPosition>(position ?? DOCUMENT_START);

  const noteJump = useCallback((page: number, top: number, viewHeight: number) => {
    const unreachable = top > latest.current.layout.height - viewHeight;
    jumpedTo.current = unreachable ? { page, reached: false } : null;
  }, []);

  /** Brings the slots, the current page and the anchor up to date with the scroll offset. */
  const check = useRef((followScroll: boolean) => {
    const element = viewport.current;
    const now = latest.current;
    if (!element || now.isXfa || !now.measured) return;
    const box = now.measure(element);
    const next = slotRange(now.layout, box);
    setRange((previous) => (sameRange(previous, next) ? previous : next));
    if (followScroll) {
      anchor.current = readingPositionAt(now.layout, box.scrollTop);
      now.onPosition?.(anchor.current);
    }
    if (now.layout.tops.length === 0) return;
    const jump = jumpedTo.current;
    if (jump) {
      if (atColumnEnd(now.layout, box)) jump.reached = true;
      else if (jump.reached) jumpedTo.current = null;
    }
    const page = currentPageAt(now.layout, box, jumpedTo.current?.page ?? null);
    if (page === reportedPage.current) return;
    reportedPage.current = page;
    // The new slots commit first and start on their pages; the indicator, the thumbnails and the
    // rest of the window follow in a render that yields to them.
    startTransition(() => now.onCurrentPage?.(page));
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

  const followScroll = useCallback(() => check(true), [check]);
  useScrollFrames(viewport, followScroll);

  // A new layout (zoom, resize, revision) keeps the anchored point at the top of the view, before
  // anything is painted at the wrong place.
  useLayoutEffect(() => {
    const element = viewport.current;
    if (!element || !measured || isXfa) return;
    const top = scrollTopFor(layout, anchor.current);
    if (Math.abs(element.scrollTop - top) >= 1) element.scrollTop = top;
    check(false);
  }, [check, layout, measured, isXfa]);

  // The first show with the default start reports page 0 before anything is measured.
  useEffect(() => {
    if (reportedPage.current === null && anchor.current.page === 0) {
      reportedPage.current = 0;
      latest.current.onCurrentPage?.(0);
    }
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
    if (element && top !== undefined && !now.isXfa) {
      const box = now.measure(element);
      const far = Math.abs(top - box.scrollTop) > SMOOTH_SCROLL_SCREENS * Math.max(box.height, 1);
      noteJump(scrollTarget, top, box.height);
      scrollViewportTo(element, top, !far);
    }
    now.onScrolled?.();
  }, [scrollTarget, measured, noteJump]);

  /** Puts `y` (0 top … 1 bottom) of the page at the top of the view, at once. */
  const jumpTo = useCallback(
    (page: number, y = 0) => {
      const element = viewport.current;
      const now = latest.current;
      const last = now.layout.tops.length - 1;
      if (!element || last < 0 || now.isXfa) return;
      const target = Math.max(0, Math.min(last, page));
      const top = scrollTopFor(now.layout, { page: target, fraction: y });
      noteJump(target, top, now.measure(element).height);
      scrollViewportTo(element, y > 0 ? Math.max(0, top - PAGE_GAP) : top, false);
      check(true);
    },
    [check, noteJump],
  );

  const pageStep = (direction: 1 | -1) => {
    const element = viewport.current;
    const current = reportedPage.current ?? 0;
    const top = latest.current.layout.tops[current] ?? 0;
    // Back from the middle of a page goes to its top first, as turning a page back does.
    if (direction < 0 && element && element.scrollTop > top + 1) jumpTo(current);
    else jumpTo(current + direction);
  };
  const scrollStep = (dy: number) => {
    const element = viewport.current;
    if (element) element.scrollTop += dy;
  };
  useShortcuts(reading !== undefined && !isXfa, {
    'first-page': () => jumpTo(0),
    'last-page': () => jumpTo(pageCount - 1),
    'next-page': () => pageStep(1),
    'previous-page': () => pageStep(-1),
    'scroll-down': () => scrollStep(SCROLL_STEP),
    'scroll-up': () => scrollStep(-SCROLL_STEP),
  });

  const fitPageRequest = reading?.fitPageRequest ?? 0;
  useEffect(() => {
    const element = viewport.current;
    const fit = latest.current.reading;
    if (fitPageRequest === 0 || !element || !fit) return;
    const page = reportedPage.current ?? 0;
    fit.onFitPage(fitPageZoom(latest.current.measure(element), meta[page]), page);
    // Only a new request fits again; the page and metrics are read at that moment.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [fitPageRequest]);

  const jump = reading?.jump ?? null;
  // A request made before this view was shown (for another tab) is not this view's to follow.
  const followedJump = useRef(jump?.serial);
  useEffect(() => {
    if (!jump || !measured || jump.serial === followedJump.current) return;
    followedJump.current = jump.serial;
    jumpTo(jump.page);
    // A new request jumps; the page is read with it.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [jump?.serial, measured]);

  const followLink = useCallback(
    (target: NonNullable<LinkTarget>) => {
      if (target.kind === 'external') latest.current.reading?.onExternalLink(target.url);
      else jumpTo(target.page, target.y ?? 0);
    },
    [jumpTo],
  );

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
  const slots: ReactNode[] = [];
  const last = Math.min(range.last, pageCount - 1);
  for (let pageIndex = range.first; pageIndex <= last && !isXfa; pageIndex += 1) {
    const height = layout.heights[pageIndex] ?? 0;
    // Text and links are laid over the pages on screen only.
    const onScreen = pageIndex >= range.firstVisible && pageIndex <= range.lastVisible;
    slots.push(
      <PageSlot
        key={`${revision}:${pageIndex}`}
        renderer={renderer}
        pageIndex={pageIndex}
        top={layout.tops[pageIndex] ?? 0}
        width={width}
        height={height}
        visible={onScreen}
        distanceFromReading={distanceFromReading}
        failed={failedPages.has(pageIndex)}
        onFailed={() => markFailed(pageIndex)}
      >
        {reading && onScreen && (
          <TextLayer renderer={renderer} pageIndex={pageIndex} width={width} />
        )}
        {find && (
          <FindHighlights
            matches={matchesByPage.get(pageIndex) ?? NO_MATCHES}
            currentIndex={find.index}
            width={width}
            height={height}
          />
        )}
        {reading && onScreen && (
          <LinkLayer
            renderer={renderer}
            pageIndex={pageIndex}
            width={width}
            height={height}
            onFollow={followLink}
          />
        )}
        {overlay?.(pageIndex, width, height)}
      </PageSlot>,
    );
  }

  return (
    <div className="page-viewer" ref={viewport}>
      {isXfa ? (
        <XfaNotice />
      ) : (
        <div
          className="page-column"
          style={{ height: layout.height, width: width + 2 * COLUMN_MARGIN_X }}
        >
          {slots}
        </div>
      )}
    </div>
  );
}
