import { createContext, useEffect, useLayoutEffect, useRef, useState, type ReactNode } from 'react';
import { EngineError } from '../../bridge/engine';
import { RENDER_PRIORITY, type DocumentRenderer } from '../rendering';
import './viewer.css';
import { logFailure } from '../../bridge/ipc';
import { useReleasedPicture } from './virtualList';

/**
 * Pages a scroll carries past within this time are never asked of the engine: about two frames
 * at 60 Hz, so a page that a dragged scroll bar shows for a single frame costs nothing.
 */
export const PAGE_SETTLE_MS = 30;

export interface PageSlotProps {
  renderer: DocumentRenderer;
  pageIndex: number;
  top: number;
  width: number;
  height: number;
  /** On screen now, rather than within the look-ahead: its image is wanted first. */
  visible: boolean;
  /** How many pages this one is from the page being read: the nearest is drawn first. */
  distanceFromReading?: (pageIndex: number) => number;
  /** The page already failed in this revision: it shows the failure without asking again. */
  failed: boolean;
  onFailed: () => void;
  children?: ReactNode;
}

/**
 * Whether the slot's page has its picture (or has failed to get one). The layers over a page ask
 * for their own data once it does: the picture is what the reader waits for, and the text of a
 * page nobody can see yet would only hold the window up meanwhile.
 */
export const PageShown = createContext(true);

type SlotImage = { state: 'waiting' } | { state: 'ready'; url: string } | { state: 'failed' };

export function isCancellation(error: unknown): boolean {
  return error instanceof EngineError && error.kind === 'cancelled';
}

/**
 * One page of the column, in the page only while it is near the view. It asks for its image when
 * it arrives and lets go of it when it leaves; zooming only restretches the image it has.
 */
export function PageSlot({
  renderer,
  pageIndex,
  top,
  width,
  height,
  visible,
  distanceFromReading,
  failed,
  onFailed,
  children,
}: PageSlotProps) {
  const [image, setImage] = useState<SlotImage>(
    failed ? { state: 'failed' } : { state: 'waiting' },
  );
  const picture = useReleasedPicture();
  const latest = useRef({ visible, onFailed, distanceFromReading });
  useLayoutEffect(() => {
    latest.current = { visible, onFailed, distanceFromReading };
  });

  useEffect(() => {
    if (failed) return;
    const leave = new AbortController();
    renderer
      .render(pageIndex, undefined, {
        priority: () => (latest.current.visible ? RENDER_PRIORITY.visible : RENDER_PRIORITY.nearby),
        rank: () => latest.current.distanceFromReading?.(pageIndex) ?? 0,
        signal: leave.signal,
        settleMs: PAGE_SETTLE_MS,
      })
      .then(
        (url) => {
          if (!leave.signal.aborted) setImage({ state: 'ready', url });
        },
        (error: unknown) => {
          if (leave.signal.aborted || isCancellation(error)) return;
          logFailure(error);
          setImage({ state: 'failed' });
          latest.current.onFailed();
        },
      );
    return () => leave.abort();
    // A failure reported by this slot must not make it drop its own request.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [renderer, pageIndex]);

  const label = `Page ${pageIndex + 1}`;
  return (
    <div
      className="page-slot"
      data-page-index={pageIndex}
      style={{ top, width, height, marginLeft: -width / 2 }}
    >
      {image.state === 'ready' ? (
        <img
          ref={picture}
          className="page-slot-image"
          src={image.url}
          alt={label}
          draggable={false}
        />
      ) : image.state === 'failed' ? (
        <div className="page-slot-status">{`Could not render page ${pageIndex + 1}`}</div>
      ) : (
        <div className="page-slot-status">
          <span className="viewer-spinner" aria-hidden="true" />
          {label}
        </div>
      )}
      <PageShown.Provider value={image.state !== 'waiting'}>{children}</PageShown.Provider>
    </div>
  );
}
