import { useCallback, useEffect, useRef } from 'react';
import type { DocumentRenderer } from '../rendering';
import { Thumbnail, type WatchNear } from './Thumbnail';
import './viewer.css';

/** How far beyond the visible part of the list thumbnails are fetched ahead of time. */
export const THUMBNAIL_LOOK_AHEAD = 300;

export interface ThumbnailsProps {
  renderer: DocumentRenderer;
  /** The document's revision; every thumbnail starts afresh when it changes. */
  revision: number;
  currentPage: number;
  onChoose: (pageIndex: number) => void;
}

/** The pages pane's list: one button per page, each fetched the first time it nears the view. */
export function Thumbnails({ renderer, revision, currentPage, onChoose }: ThumbnailsProps) {
  const list = useRef<HTMLDivElement>(null);
  const observer = useRef<IntersectionObserver | null>(null);
  const callbacks = useRef(new Map<Element, () => void>());

  // The list scrolls by itself, so it is the observer's root: with the window as root, the
  // margin would be clipped away by the list's own edges.
  const watch = useCallback<WatchNear>((element, onNear) => {
    if (typeof IntersectionObserver !== 'function') {
      onNear();
      return () => {};
    }
    observer.current ??= new IntersectionObserver(
      (entries) => {
        for (const entry of entries) {
          if (!entry.isIntersecting) continue;
          callbacks.current.get(entry.target)?.();
        }
      },
      { root: list.current, rootMargin: `${THUMBNAIL_LOOK_AHEAD}px 0px` },
    );
    const watcher = observer.current;
    callbacks.current.set(element, onNear);
    watcher.observe(element);
    return () => {
      callbacks.current.delete(element);
      watcher.unobserve(element);
    };
  }, []);

  useEffect(
    () => () => {
      observer.current?.disconnect();
      observer.current = null;
    },
    [],
  );

  return (
    <div className="thumbnails" ref={list}>
      {renderer.meta.map((_, pageIndex) => (
        <Thumbnail
          key={`${revision}:${pageIndex}`}
          renderer={renderer}
          pageIndex={pageIndex}
          current={pageIndex === currentPage}
          watch={watch}
          onChoose={onChoose}
        />
      ))}
    </div>
  );
}
