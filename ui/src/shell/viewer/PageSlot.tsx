import { useEffect, useRef, useState, type ReactNode } from 'react';
import type { DocumentRenderer } from '../rendering';
import './viewer.css';

export interface PageSlotProps {
  renderer: DocumentRenderer;
  pageIndex: number;
  top: number;
  width: number;
  height: number;
  /** Set once the slot has come near the visible area; from then on its page is wanted. */
  reached: boolean;
  children?: ReactNode;
}

type SlotImage = { state: 'waiting' } | { state: 'ready'; url: string } | { state: 'failed' };

/**
 * One page of the column. It asks for its image the first time it is reached and never again:
 * the slot is remounted for a new revision, and zooming only restretches the image it has.
 */
export function PageSlot({
  renderer,
  pageIndex,
  top,
  width,
  height,
  reached,
  children,
}: PageSlotProps) {
  const [image, setImage] = useState<SlotImage>({ state: 'waiting' });
  // Kept across effect re-runs so a remounted effect picks up the same render instead of asking again.
  const pending = useRef<Promise<string> | null>(null);

  useEffect(() => {
    if (!reached) return;
    pending.current ??= renderer.render(pageIndex);
    let live = true;
    pending.current.then(
      (url) => {
        if (live) setImage({ state: 'ready', url });
      },
      (error: unknown) => {
        if (!live) return;
        console.error(error);
        setImage({ state: 'failed' });
      },
    );
    return () => {
      live = false;
    };
  }, [reached, renderer, pageIndex]);

  const label = `Page ${pageIndex + 1}`;
  return (
    <div
      className="page-slot"
      data-page-index={pageIndex}
      style={{ top, width, height, marginLeft: -width / 2 }}
    >
      {image.state === 'ready' ? (
        <img className="page-slot-image" src={image.url} alt={label} draggable={false} />
      ) : image.state === 'failed' ? (
        <div className="page-slot-status">{`Could not render page ${pageIndex + 1}`}</div>
      ) : (
        <div className="page-slot-status">
          <span className="viewer-spinner" aria-hidden="true" />
          {label}
        </div>
      )}
      {children}
    </div>
  );
}
