import { useCallback, useEffect, useRef, useState, type RefObject } from 'react';

/**
 * Calls `check` when the element scrolls: at once for the first scroll of a frame, so the pages a
 * scroll brings into view are asked for without waiting a frame, then once on the next frame for
 * any further scrolls meanwhile, at the newest offset. However fast the events come, the work is
 * about once a frame.
 */
export function useScrollFrames(element: RefObject<HTMLElement | null>, check: () => void): void {
  useEffect(() => {
    const target = element.current;
    if (!target) return;
    let frame: number | null = null;
    let pending = false;
    const onScroll = () => {
      if (frame !== null) {
        pending = true;
        return;
      }
      check();
      frame = requestAnimationFrame(() => {
        frame = null;
        if (!pending) return;
        pending = false;
        check();
      });
    };
    target.addEventListener('scroll', onScroll, { passive: true });
    return () => {
      target.removeEventListener('scroll', onScroll);
      if (frame !== null) cancelAnimationFrame(frame);
    };
  }, [element, check]);
}

/**
 * The pages whose image failed in this revision. Views of a long document come and go with
 * scrolling; a failed page must not be asked for again each time its view returns.
 */
export function useFailedPages(revision: number): [ReadonlySet<number>, (page: number) => void] {
  const [failed, setFailed] = useState<{ revision: number; pages: ReadonlySet<number> }>(() => ({
    revision,
    pages: new Set(),
  }));
  const markFailed = useCallback(
    (page: number) =>
      setFailed((previous) => {
        const sameRevision = previous.revision === revision;
        if (sameRevision && previous.pages.has(page)) return previous;
        const pages = new Set(sameRevision ? previous.pages : []);
        pages.add(page);
        return { revision, pages };
      }),
    [revision],
  );
  return [failed.revision === revision ? failed.pages : NONE, markFailed];
}

const NONE: ReadonlySet<number> = new Set();

/**
 * A ref for a page picture that lets the web view free the decoded pixels as soon as the element
 * leaves the page. A detached image keeps its decoded bitmap (13 MB for a 1600 px page) until the
 * script heap collects the element, which a fast scroll through a long document outruns by
 * hundreds of megabytes; without a source it holds nothing.
 */
export function useReleasedPicture(): (element: HTMLImageElement | null) => void {
  const current = useRef<HTMLImageElement | null>(null);
  return useCallback((element: HTMLImageElement | null) => {
    if (current.current && current.current !== element) current.current.removeAttribute('src');
    current.current = element;
  }, []);
}
