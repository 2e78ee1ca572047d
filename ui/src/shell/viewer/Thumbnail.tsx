import { useEffect, useRef, useState } from 'react';
import { RENDER_PRIORITY, type DocumentRenderer } from '../rendering';
import { isCancellation, PAGE_SETTLE_MS } from './PageSlot';
import './viewer.css';
import { logFailure } from '../../bridge/ipc';
import { useReleasedPicture } from './virtualList';

/** Thumbnails are drawn a little larger than shown so they stay sharp on dense screens. */
export const THUMBNAIL_RENDER_WIDTH = 180;
export const THUMBNAIL_WIDTH = 150;
export const THUMBNAIL_BORDER = 1;

export interface ThumbnailProps {
  renderer: DocumentRenderer;
  pageIndex: number;
  /** Offset of the box's top edge in the list. */
  top: number;
  /** Height of the image area, from the page's proportions. */
  height: number;
  current: boolean;
  /** The image already failed in this revision: the placeholder stays without asking again. */
  failed: boolean;
  onFailed: () => void;
  onChoose: (pageIndex: number) => void;
}

export function Thumbnail({
  renderer,
  pageIndex,
  top,
  height,
  current,
  failed,
  onFailed,
  onChoose,
}: ThumbnailProps) {
  const [url, setUrl] = useState<string | null>(null);
  const picture = useReleasedPicture();
  const reportFailure = useRef(onFailed);
  reportFailure.current = onFailed;

  useEffect(() => {
    if (failed) return;
    const leave = new AbortController();
    renderer
      .render(pageIndex, THUMBNAIL_RENDER_WIDTH, {
        priority: RENDER_PRIORITY.thumbnail,
        signal: leave.signal,
        settleMs: PAGE_SETTLE_MS,
      })
      .then(
        (image) => {
          if (!leave.signal.aborted) setUrl(image);
        },
        (error: unknown) => {
          if (leave.signal.aborted || isCancellation(error)) return;
          logFailure(error);
          reportFailure.current();
        },
      );
    return () => leave.abort();
    // A failure reported by this thumbnail must not make it drop its own request.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [renderer, pageIndex]);

  const label = `Page ${pageIndex + 1}`;
  return (
    <button
      type="button"
      className={current ? 'thumbnail thumbnail-current' : 'thumbnail'}
      style={{ top }}
      title={label}
      aria-label={label}
      aria-current={current ? 'page' : undefined}
      data-page-index={pageIndex}
      onClick={() => onChoose(pageIndex)}
    >
      {url === null ? (
        <span className="thumbnail-placeholder" style={{ height }} />
      ) : (
        <img
          ref={picture}
          className="thumbnail-image"
          src={url}
          alt=""
          draggable={false}
          style={{ height }}
        />
      )}
      <span className="thumbnail-badge" aria-hidden="true">
        {pageIndex + 1}
      </span>
    </button>
  );
}
