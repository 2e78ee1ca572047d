import type { PageMetrics } from '../../shell/rendering';
import { aspectOf, sidewaysScale } from './tiles';

export interface RotateTileProps {
  pageIndex: number;
  page: PageMetrics | undefined;
  /** Degrees clockwise: 0, 90, 180 or 270. */
  turn: number;
  image: string | undefined;
  size: number;
  showNumber: boolean;
  onView(): void;
  onTurn(by: number): void;
}

/** One page of the rotate editor: its turned thumbnail and its own two turn buttons. */
export function RotateTile({
  pageIndex,
  page,
  turn,
  image,
  size,
  showNumber,
  onView,
  onTurn,
}: RotateTileProps) {
  const n = pageIndex + 1;
  const sideways = turn === 90 || turn === 270;
  const transform = `rotate(${turn}deg)${sideways ? ` scale(${sidewaysScale(page)})` : ''}`;
  return (
    <div className="rotate-tile" style={{ width: size }}>
      <button
        type="button"
        className="rotate-tile-page"
        title="View this page"
        aria-label={`View page ${n} full size`}
        style={{ height: Math.round(size / aspectOf(page)) }}
        onClick={onView}
      >
        {image ? (
          <img
            className="rotate-tile-image"
            src={image}
            alt={`Page ${n}`}
            draggable={false}
            style={{ transform }}
          />
        ) : (
          <span className="viewer-spinner" aria-hidden="true" />
        )}
      </button>
      <div className="rotate-tile-bar">
        <button
          type="button"
          className="icon-button"
          title="Rotate left"
          aria-label={`Rotate page ${n} left`}
          onClick={() => onTurn(-90)}
        >
          ⟲
        </button>
        {showNumber && <span className="rotate-tile-number">{n}</span>}
        <button
          type="button"
          className="icon-button"
          title="Rotate right"
          aria-label={`Rotate page ${n} right`}
          onClick={() => onTurn(90)}
        >
          ⟳
        </button>
      </div>
    </div>
  );
}
