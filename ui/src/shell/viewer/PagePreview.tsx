import { useEffect, useLayoutEffect, useRef, type ReactNode } from 'react';
import { Dialog } from '../widgets/Dialog';
import './viewer.css';

export interface PagePreviewProps {
  /** The page image, or null while it is loading. */
  image: string | null;
  /** Degrees clockwise. */
  rotation?: number;
  /** The dialog's accessible label and the image's alternative text. */
  label: string;
  /** Where the page stands among its neighbours, such as "3 of 10". */
  position: string;
  onPrevious?: () => void;
  onNext?: () => void;
  onClose: () => void;
  /** Extra buttons for the bar under the page. */
  actions?: ReactNode;
}

function isSideways(rotation: number): boolean {
  const turned = ((rotation % 360) + 360) % 360;
  return turned === 90 || turned === 270;
}

/** A full-size look at one page, stepping through pages with the arrows. */
export function PagePreview({
  image,
  rotation = 0,
  label,
  position,
  onPrevious,
  onNext,
  onClose,
  actions,
}: PagePreviewProps) {
  // The dialog itself takes care of Escape; the arrows work wherever focus is.
  const latest = useRef({ onPrevious, onNext });
  useLayoutEffect(() => {
    latest.current = { onPrevious, onNext };
  });
  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      const action =
        event.key === 'ArrowLeft'
          ? latest.current.onPrevious
          : event.key === 'ArrowRight'
            ? latest.current.onNext
            : undefined;
      if (!action) return;
      event.preventDefault();
      action();
    };
    window.addEventListener('keydown', onKeyDown);
    return () => window.removeEventListener('keydown', onKeyDown);
  }, []);

  return (
    <Dialog label={label} onClose={onClose} className="page-preview">
      <div className="page-preview-head">
        <span className="page-preview-position">{position}</span>
        <button
          type="button"
          className="page-preview-close"
          title="Close preview (Esc)"
          aria-label="Close preview"
          onClick={onClose}
        >
          ✕
        </button>
      </div>
      <div className="page-preview-stage">
        {onPrevious && (
          <button
            type="button"
            className="page-preview-step page-preview-previous"
            title="Previous page (←)"
            aria-label="Previous page"
            onClick={onPrevious}
          >
            ‹
          </button>
        )}
        {image === null ? (
          <span className="viewer-spinner page-preview-spinner" aria-hidden="true" />
        ) : (
          <img
            className={
              isSideways(rotation)
                ? 'page-preview-image page-preview-sideways'
                : 'page-preview-image'
            }
            src={image}
            alt={label}
            draggable={false}
            style={{ transform: `rotate(${rotation}deg)` }}
          />
        )}
        {onNext && (
          <button
            type="button"
            className="page-preview-step page-preview-next"
            title="Next page (→)"
            aria-label="Next page"
            onClick={onNext}
          >
            ›
          </button>
        )}
      </div>
      {actions && <div className="page-preview-bar">{actions}</div>}
    </Dialog>
  );
}
