import { useCallback, useEffect, useRef, useState, type RefObject } from 'react';

/**
 * Calls `check` on the next animation frame after the element scrolls; a newer scroll replaces a
 * pending check, so the work is at most once a frame however fast the events come.
 */
export function useScrollFrames(element: RefObject<HTMLElement | null>, check: () => void): void {
  useEffect(() => {
    const target = element.current;
    if (!target) return;
    let frame: number | null = null;
    const onScroll = () => {
      if (frame !== null) cancelAnimationFrame(frame);
      frame = requestAnimationFrame(() => {
        frame = null;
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
