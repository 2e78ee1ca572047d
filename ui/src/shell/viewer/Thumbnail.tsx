import { useEffect, useRef, useState } from 'react';
import type { DocumentRenderer } from '../rendering';
import './viewer.css';

/** Thumbnails are drawn a little larger than shown so they stay sharp on dense screens. */
export const THUMBNAIL_RENDER_WIDTH = 180;

/** Calls `onNear` once the element comes near the view; returns a function that stops watching. */
export type WatchNear = (element: Element, onNear: () => void) => () => void;

export interface ThumbnailProps {
  renderer: DocumentRenderer;
  pageIndex: number;
  current: boolean;
  watch: WatchNear;
  onChoose: (pageIndex: number) => void;
}

export function Thumbnail({ renderer, pageIndex, current, watch, onChoose }: ThumbnailProps) {
  const button = useRef<HTMLButtonElement>(null);
  const [near, setNear] = useState(false);
  const [url, setUrl] = useState<string | null>(null);
  const pending = useRef<Promise<string> | null>(null);

  useEffect(() => {
    const element = button.current;
    if (near || !element) return;
    return watch(element, () => setNear(true));
  }, [near, watch]);

  useEffect(() => {
    if (!near) return;
    // One attempt per revision: a failure keeps the placeholder.
    pending.current ??= renderer.render(pageIndex, THUMBNAIL_RENDER_WIDTH);
    let live = true;
    pending.current.then(
      (image) => {
        if (live) setUrl(image);
      },
      (error: unknown) => {
        if (live) console.error(error);
      },
    );
    return () => {
      live = false;
    };
  }, [near, renderer, pageIndex]);

  const label = `Page ${pageIndex + 1}`;
  return (
    <button
      ref={button}
      type="button"
      className={current ? 'thumbnail thumbnail-current' : 'thumbnail'}
      title={label}
      aria-label={label}
      aria-current={current ? 'page' : undefined}
      data-page-index={pageIndex}
      onClick={() => onChoose(pageIndex)}
    >
      {url === null ? (
        <span className="thumbnail-placeholder" />
      ) : (
        <img className="thumbnail-image" src={url} alt="" draggable={false} />
      )}
      <span className="thumbnail-badge" aria-hidden="true">
        {pageIndex + 1}
      </span>
    </button>
  );
}
