import { useRef, type PointerEvent } from 'react';
import type { NormRect } from '../../shell/rendering';
import { dragRect, type CropGrip } from './rects';

export interface CropOverlayProps {
  rect: NormRect;
  /** The page's displayed size in pixels; drags are measured in fractions of it. */
  width: number;
  height: number;
  onChange(rect: NormRect): void;
}

interface Drag {
  grip: CropGrip;
  pointerId: number;
  x: number;
  y: number;
  start: NormRect;
}

const CORNERS: readonly Exclude<CropGrip, 'move'>[] = [
  'top-left',
  'top-right',
  'bottom-left',
  'bottom-right',
];

const percent = (fraction: number) => `${fraction * 100}%`;

/** The crop box over one page: the page is darkened outside it, and it moves and resizes. */
export function CropOverlay({ rect, width, height, onChange }: CropOverlayProps) {
  const drag = useRef<Drag | null>(null);

  const begin = (grip: CropGrip) => (event: PointerEvent<HTMLElement>) => {
    if (event.button !== 0) return;
    event.preventDefault();
    event.stopPropagation();
    event.currentTarget.setPointerCapture?.(event.pointerId);
    drag.current = {
      grip,
      pointerId: event.pointerId,
      x: event.clientX,
      y: event.clientY,
      start: rect,
    };
  };

  const move = (event: PointerEvent<HTMLElement>) => {
    const current = drag.current;
    if (!current || current.pointerId !== event.pointerId || width <= 0 || height <= 0) return;
    const dx = (event.clientX - current.x) / width;
    const dy = (event.clientY - current.y) / height;
    onChange(dragRect(current.start, current.grip, dx, dy));
  };

  const end = (event: PointerEvent<HTMLElement>) => {
    if (drag.current?.pointerId === event.pointerId) drag.current = null;
  };

  return (
    <div className="crop-overlay" onPointerMove={move} onPointerUp={end} onPointerCancel={end}>
      <div
        className="crop-box"
        data-grip="move"
        style={{
          left: percent(rect.nx),
          top: percent(rect.ny),
          width: percent(rect.nw),
          height: percent(rect.nh),
        }}
        onPointerDown={begin('move')}
      >
        {CORNERS.map((corner) => (
          <span
            key={corner}
            className={`crop-handle crop-handle-${corner}`}
            data-grip={corner}
            onPointerDown={begin(corner)}
          />
        ))}
      </div>
    </div>
  );
}
