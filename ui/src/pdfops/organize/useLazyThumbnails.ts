import { useCallback, useEffect, useRef, useState } from 'react';
import { RENDER_PRIORITY, type DocumentRenderer } from '../../shell/rendering';
import { logFailure } from '../../bridge/ipc';

// Lets clicks and scrolling through between two pages of a long document.
const yieldToInterface = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

export interface LazyThumbnails {
  /** Finished thumbnails by page index. */
  images: ReadonlyMap<number, string>;
  /** The tile of `pageIndex` came into view (true) or left it (false). */
  setVisible(pageIndex: number, visible: boolean): void;
}

/**
 * Thumbnails of the pages whose tiles are in view, drawn one at a time, lowest page first,
 * through the renderer's queue at thumbnail priority, so a document of a thousand pages costs
 * only what the user scrolls to. A page that fails is not asked again; it keeps its spinner.
 * Nothing more is drawn once the caller goes or the renderer (the revision) changes.
 */
export function useLazyThumbnails(renderer: DocumentRenderer, width: number): LazyThumbnails {
  const [images, setImages] = useState<ReadonlyMap<number, string>>(new Map());
  const visible = useRef(new Set<number>());
  const settled = useRef(new Set<number>());
  // Wakes the loop when a tile comes into view while it sleeps.
  const wake = useRef<(() => void) | null>(null);
  // Aborted as the tile of the page in progress leaves the view, so the queue drops it.
  const current = useRef<{ page: number; leave: AbortController } | null>(null);

  useEffect(() => {
    let live = true;
    const stop = new AbortController();
    const next = () => {
      let best: number | undefined;
      for (const page of visible.current) {
        if (!settled.current.has(page) && (best === undefined || page < best)) best = page;
      }
      return best;
    };
    void (async () => {
      while (live) {
        const page = next();
        if (page === undefined) {
          await new Promise<void>((resolve) => {
            wake.current = resolve;
          });
          wake.current = null;
          continue;
        }
        // Held until the editor goes, which hands the image back to the renderer's budget.
        const leave = new AbortController();
        stop.signal.addEventListener('abort', () => leave.abort(), { once: true });
        current.current = { page, leave };
        try {
          const url = await renderer.render(page, width, {
            priority: RENDER_PRIORITY.thumbnail,
            signal: leave.signal,
          });
          if (!live) return;
          settled.current.add(page);
          setImages((previous) => new Map(previous).set(page, url));
        } catch (error) {
          if (!live) return;
          // A tile that scrolled away gets its turn again when it comes back.
          if (!leave.signal.aborted) {
            settled.current.add(page);
            logFailure(error);
          }
        } finally {
          current.current = null;
        }
        await yieldToInterface();
      }
    })();
    return () => {
      live = false;
      stop.abort();
      wake.current?.();
    };
  }, [renderer, width]);

  const setVisible = useCallback((pageIndex: number, shown: boolean) => {
    if (shown) {
      visible.current.add(pageIndex);
      wake.current?.();
    } else {
      visible.current.delete(pageIndex);
      if (current.current?.page === pageIndex) current.current.leave.abort();
    }
  }, []);

  return { images, setVisible };
}
