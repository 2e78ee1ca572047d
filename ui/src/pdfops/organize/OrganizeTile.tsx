import { memo, useEffect, useRef } from 'react';
import type { PageMetrics } from '../../shell/rendering';
import { aspectOf } from '../rotate/tiles';
import { TurnedPageButton } from '../rotate/TurnedPageButton';

export interface OrganizeTileProps {
  /** Zero-based place in the list. */
  position: number;
  last: boolean;
  page: PageMetrics | undefined;
  pageIndex: number;
  rotation: number;
  image: string | undefined;
  /** Tells the thumbnail loader whether this tile is in view. */
  observe(element: Element, pageIndex: number): () => void;
  onView(position: number): void;
  onMove(position: number, by: -1 | 1): void;
  onRotate(position: number): void;
  onDelete(position: number): void;
}

/** One page of the organize editor: its number, its turned thumbnail and its four actions. */
export const OrganizeTile = memo(function OrganizeTile({
  position,
  last,
  page,
  pageIndex,
  rotation,
  image,
  observe,
  onView,
  onMove,
  onRotate,
  onDelete,
}: OrganizeTileProps) {
  const n = position + 1;
  const tile = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const element = tile.current;
    return element ? observe(element, pageIndex) : undefined;
  }, [observe, pageIndex]);
  return (
    <div className="organize-tile" ref={tile} data-position={position}>
      <span className="organize-tile-number">{n}</span>
      <TurnedPageButton
        n={n}
        page={page}
        turn={rotation}
        image={image}
        style={{ aspectRatio: `${aspectOf(page)}` }}
        onView={() => onView(position)}
      />
      <div className="organize-tile-bar">
        <OrganizeActions
          n={n}
          first={position === 0}
          last={last}
          onMove={(by) => onMove(position, by)}
          onRotate={() => onRotate(position)}
          onDelete={() => onDelete(position)}
        />
      </div>
    </div>
  );
});

export interface OrganizeActionsProps {
  /** The page's place counted from 1, for the buttons' accessible names. */
  n: number;
  first: boolean;
  last: boolean;
  onMove(by: -1 | 1): void;
  onRotate(): void;
  onDelete(): void;
}

/** Move left, move right, rotate and delete, on a tile and again under the preview. */
export function OrganizeActions({
  n,
  first,
  last,
  onMove,
  onRotate,
  onDelete,
}: OrganizeActionsProps) {
  const actions = [
    {
      glyph: '←',
      tip: 'Move left',
      name: `Move page ${n} left`,
      off: first,
      act: () => onMove(-1),
    },
    {
      glyph: '→',
      tip: 'Move right',
      name: `Move page ${n} right`,
      off: last,
      act: () => onMove(1),
    },
    { glyph: '⟳', tip: 'Rotate', name: `Rotate page ${n}`, off: false, act: onRotate },
    { glyph: '✕', tip: 'Delete', name: `Delete page ${n}`, off: false, act: onDelete },
  ];
  return (
    <>
      {actions.map((action) => (
        <button
          key={action.tip}
          type="button"
          className="icon-button"
          title={action.tip}
          aria-label={action.name}
          disabled={action.off}
          onClick={action.act}
        >
          {action.glyph}
        </button>
      ))}
    </>
  );
}
