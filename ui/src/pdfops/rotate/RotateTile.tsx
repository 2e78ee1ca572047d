import type { PageMetrics } from '../../shell/rendering';
import { aspectOf } from './tiles';
import { TurnedPageButton } from './TurnedPageButton';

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
  return (
    <div className="rotate-tile" style={{ width: size }}>
      <TurnedPageButton
        n={n}
        page={page}
        turn={turn}
        image={image}
        style={{ height: Math.round(size / aspectOf(page)) }}
        onView={onView}
      />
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
