import { useEffect, useState } from 'react';
import type { DocumentRenderer } from '../../shell/rendering';
import { logFailure } from '../../bridge/ipc';

// Lets clicks and scrolling through between two pages of a long document.
const yieldToInterface = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

/**
 * Every page rendered at `width`, one page at a time in page order. A page that fails keeps no
 * image; the loop stops when the renderer (the document's revision) changes or the caller goes.
 */
export function usePageImages(
  renderer: DocumentRenderer,
  width: number,
): ReadonlyMap<number, string> {
  const [images, setImages] = useState<{ renderer: DocumentRenderer; urls: Map<number, string> }>(
    () => ({ renderer, urls: new Map() }),
  );

  useEffect(() => {
    let live = true;
    void (async () => {
      for (let page = 0; page < renderer.meta.length; page += 1) {
        try {
          const url = await renderer.render(page, width);
          if (!live) return;
          setImages((previous) => {
            const urls = new Map(previous.renderer === renderer ? previous.urls : []);
            urls.set(page, url);
            return { renderer, urls };
          });
        } catch (error) {
          if (!live) return;
          logFailure(error);
        }
        await yieldToInterface();
        if (!live) return;
      }
    })();
    return () => {
      live = false;
    };
  }, [renderer, width]);

  return images.renderer === renderer ? images.urls : EMPTY;
}

const EMPTY: ReadonlyMap<number, string> = new Map();
