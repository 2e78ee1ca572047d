import { useEffect, useLayoutEffect, useMemo, useRef, useState } from 'react';
import type { DocumentRenderer } from '../rendering';
import { layoutColumn, measureViewport, pagesBetween, type ViewportBox } from './geometry';
import { Thumbnail, THUMBNAIL_BORDER, THUMBNAIL_WIDTH } from './Thumbnail';
import { useFailedPages, useScrollFrames } from './virtualList';
import './viewer.css';

/** How far beyond the visible part of the list thumbnails are fetched ahead of time. */
export const THUMBNAIL_LOOK_AHEAD = 300;
/** Space between two thumbnails, and above the first and below the last. */
export const THUMBNAIL_GAP = 14;
export const THUMBNAIL_MARGIN = 14;

export interface ThumbnailsProps {
  renderer: DocumentRenderer;
  /** The document's revision; every thumbnail starts afresh when it changes. */
  revision: number;
  currentPage: number;
  onChoose: (pageIndex: number) => void;
  /** Reads the list's scrolling box; replaceable because test environments have no layout. */
  measure?: (list: HTMLElement) => ViewportBox;
}

/**
 * The pages pane's list: one button per page, in the page only while it is near the list's
 * visible part, each fetching its image when it arrives. The list keeps the current page in view.
 */
export function Thumbnails({
  renderer,
  revision,
  currentPage,
  onChoose,
  measure = measureViewport,
}: ThumbnailsProps) {
  const list = useRef<HTMLDivElement>(null);
  // Each box is the image plus its border; the border is part of the gap in the layout.
  const layout = useMemo(
    () =>
      layoutColumn(renderer.meta, THUMBNAIL_WIDTH, {
        margin: THUMBNAIL_MARGIN,
        gap: THUMBNAIL_GAP + 2 * THUMBNAIL_BORDER,
      }),
    [renderer.meta],
  );
  const [range, setRange] = useState<{ first: number; last: number } | null>(null);
  const [failedPages, markFailed] = useFailedPages(revision);

  const latest = useRef({ layout, measure });
  useLayoutEffect(() => {
    latest.current = { layout, measure };
  });

  const check = useRef(() => {
    const element = list.current;
    if (!element) return;
    const { layout: now, measure: read } = latest.current;
    const box = read(element);
    const next = pagesBetween(
      now,
      box.scrollTop - THUMBNAIL_LOOK_AHEAD,
      box.scrollTop + box.height + THUMBNAIL_LOOK_AHEAD,
    );
    setRange((previous) =>
      previous?.first === next?.first && previous?.last === next?.last ? previous : next,
    );
  }).current;

  useScrollFrames(list, check);

  // The list's height decides which thumbnails exist too.
  useEffect(() => {
    const element = list.current;
    if (!element || typeof ResizeObserver !== 'function') return;
    const observer = new ResizeObserver(check);
    observer.observe(element);
    return () => observer.disconnect();
  }, [check]);

  // The current page's thumbnail is brought into view whenever the page changes.
  useLayoutEffect(() => {
    const element = list.current;
    const top = layout.tops[currentPage];
    const height = layout.heights[currentPage];
    if (element && top !== undefined && height !== undefined) {
      const box = measure(element);
      const bottom = top + height + 2 * THUMBNAIL_BORDER;
      if (top < box.scrollTop || bottom > box.scrollTop + box.height) {
        element.scrollTop = Math.max(0, top - (box.height - (bottom - top)) / 2);
      }
    }
    check();
    // Only a new current page or layout moves the list; the user's own scrolling does not.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [currentPage, layout, check]);

  const thumbnails = [];
  for (let pageIndex = range?.first ?? 0; range && pageIndex <= range.last; pageIndex += 1) {
    thumbnails.push(
      <Thumbnail
        key={`${revision}:${pageIndex}`}
        renderer={renderer}
        pageIndex={pageIndex}
        top={layout.tops[pageIndex] ?? 0}
        height={layout.heights[pageIndex] ?? 0}
        current={pageIndex === currentPage}
        failed={failedPages.has(pageIndex)}
        onFailed={() => markFailed(pageIndex)}
        onChoose={onChoose}
      />,
    );
  }

  return (
    <div className="thumbnails" ref={list}>
      <div className="thumbnails-column" style={{ height: layout.height }}>
        {thumbnails}
      </div>
    </div>
  );
}
