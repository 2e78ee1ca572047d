import type { CSSProperties } from 'react';
import type { PageMetrics } from '../../shell/rendering';
import { sidewaysScale } from './tiles';
import './rotate.css';

export interface TurnedPageButtonProps {
  /** The number the page goes by on its tile, counted from 1. */
  n: number;
  page: PageMetrics | undefined;
  /** Degrees clockwise: 0, 90, 180 or 270. */
  turn: number;
  /** The thumbnail, or none yet: a spinner holds its place. */
  image: string | undefined;
  style?: CSSProperties;
  onView(): void;
}

/**
 * A page tile's thumbnail, turned as the page will be, as the button that opens the page full
 * size. Turns are shown by turning the image, never by drawing it again.
 */
export function TurnedPageButton({ n, page, turn, image, style, onView }: TurnedPageButtonProps) {
  const sideways = turn === 90 || turn === 270;
  const transform = `rotate(${turn}deg)${sideways ? ` scale(${sidewaysScale(page)})` : ''}`;
  return (
    <button
      type="button"
      className="rotate-tile-page"
      title="View this page"
      aria-label={`View page ${n} full size`}
      style={style}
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
  );
}
