import { useRef, useState, type Dispatch, type PointerEvent } from 'react';
import type { NormRect } from '../../shell/rendering';
import type { EditorAction, EditorState } from './editorState';
import {
  bandKeeps,
  bandRect,
  CORNERS,
  movedRect,
  resizedRect,
  signatureRect,
  type Corner,
} from './geometry';
import {
  BOX_BAND_OPACITY,
  fontCss,
  HIGHLIGHT_BAND_OPACITY,
  HIGHLIGHT_OPACITY,
  isFramed,
  nextItemId,
  PEN_WIDTH,
  type FramedItem,
  type MarkupItem,
  type NormPoint,
  type PenItem,
  type TextItem,
} from './items';
import '../../pdfops/crop/crop.css';

export interface MarkupOverlayProps {
  page: number;
  /** The page's displayed size in pixels. */
  width: number;
  height: number;
  /** The page's displayed width in points: line widths and text sizes scale by width ÷ this. */
  widthPt: number;
  /** This page's items, in list order. */
  items: readonly MarkupItem[];
  state: EditorState;
  dispatch: Dispatch<EditorAction>;
  /** What the Signature tool places; nothing while null. */
  signature: string | null;
}

type Drag =
  | { kind: 'pen'; pointerId: number; item: PenItem }
  | { kind: 'band'; pointerId: number; start: NormPoint }
  | { kind: 'move'; pointerId: number; item: FramedItem; grab: NormPoint }
  | { kind: 'resize'; pointerId: number; item: FramedItem; corner: Corner };

const percent = (fraction: number) => `${fraction * 100}%`;

const rectOf = (item: NormRect): NormRect => ({
  nx: item.nx,
  ny: item.ny,
  nw: item.nw,
  nh: item.nh,
});

/** What the markup editor lays over one page: its items, and the pointer's work on them. */
export function MarkupOverlay(props: MarkupOverlayProps) {
  const { page, width, height, items, state, dispatch } = props;
  const root = useRef<HTMLDivElement>(null);
  const drag = useRef<Drag | null>(null);
  const [band, setBand] = useState<NormRect | null>(null);
  const [focusId, setFocusId] = useState<string | null>(null);
  const scale = props.widthPt > 0 ? width / props.widthPt : 1;

  const pointOf = (event: PointerEvent): NormPoint => {
    const box = root.current?.getBoundingClientRect();
    return {
      nx: (event.clientX - (box?.left ?? 0)) / (width || 1),
      ny: (event.clientY - (box?.top ?? 0)) / (height || 1),
    };
  };

  const capture = (event: PointerEvent) => {
    event.preventDefault();
    root.current?.setPointerCapture?.(event.pointerId);
  };

  const pressPage = (event: PointerEvent<HTMLDivElement>) => {
    if (event.button !== 0) return;
    capture(event);
    const point = pointOf(event);
    dispatch({ type: 'select', id: null });
    switch (state.tool) {
      case 'text': {
        const item: TextItem = {
          kind: 'text',
          id: nextItemId(),
          page,
          nx: point.nx,
          ny: point.ny,
          text: '',
          color: state.color,
          size: state.size,
          family: state.family,
        };
        dispatch({ type: 'add', item });
        dispatch({ type: 'focus-text', id: item.id });
        setFocusId(item.id);
        break;
      }
      case 'signature':
        if (!props.signature) break;
        dispatch({
          type: 'add',
          item: {
            kind: 'image',
            id: nextItemId(),
            page,
            ...signatureRect(point, width, height),
            dataUrl: props.signature,
          },
          select: true,
        });
        break;
      case 'pen': {
        const item: PenItem = {
          kind: 'pen',
          id: nextItemId(),
          page,
          color: state.color,
          pts: [point],
        };
        dispatch({ type: 'add', item });
        drag.current = { kind: 'pen', pointerId: event.pointerId, item };
        break;
      }
      case 'highlight':
      case 'box':
        drag.current = { kind: 'band', pointerId: event.pointerId, start: point };
        setBand(bandRect(point, point));
        break;
    }
  };

  const pressFrame = (item: FramedItem) => (event: PointerEvent<HTMLElement>) => {
    if (event.button !== 0) return;
    event.stopPropagation();
    capture(event);
    const point = pointOf(event);
    dispatch({ type: 'select', id: item.id });
    drag.current = {
      kind: 'move',
      pointerId: event.pointerId,
      item,
      grab: { nx: point.nx - item.nx, ny: point.ny - item.ny },
    };
  };

  const pressHandle = (item: FramedItem, corner: Corner) => (event: PointerEvent<HTMLElement>) => {
    if (event.button !== 0) return;
    event.stopPropagation();
    capture(event);
    drag.current = { kind: 'resize', pointerId: event.pointerId, item, corner };
  };

  const move = (event: PointerEvent<HTMLDivElement>) => {
    const current = drag.current;
    if (!current || current.pointerId !== event.pointerId) return;
    const point = pointOf(event);
    switch (current.kind) {
      case 'pen': {
        const item = { ...current.item, pts: [...current.item.pts, point] };
        current.item = item;
        dispatch({ type: 'change', item });
        break;
      }
      case 'band':
        setBand(bandRect(current.start, point));
        break;
      case 'move':
        dispatch({
          type: 'change',
          item: { ...current.item, ...movedRect(rectOf(current.item), current.grab, point) },
        });
        break;
      case 'resize':
        dispatch({
          type: 'change',
          item: { ...current.item, ...resizedRect(rectOf(current.item), current.corner, point) },
        });
        break;
    }
  };

  const release = (event: PointerEvent<HTMLDivElement>) => {
    const current = drag.current;
    if (!current || current.pointerId !== event.pointerId) return;
    drag.current = null;
    if (current.kind !== 'band') return;
    setBand(null);
    const rect = bandRect(current.start, pointOf(event));
    if (!bandKeeps(rect)) return;
    if (state.tool === 'box') {
      dispatch({
        type: 'add',
        item: { kind: 'box', id: nextItemId(), page, ...rect },
        select: true,
      });
    } else {
      dispatch({
        type: 'add',
        item: { kind: 'highlight', id: nextItemId(), page, ...rect, color: state.highlightColor },
      });
    }
  };

  return (
    <div
      ref={root}
      className="markup-overlay"
      data-tool={state.tool}
      onPointerDown={pressPage}
      onPointerMove={move}
      onPointerUp={release}
      onPointerCancel={release}
    >
      <svg className="markup-drawing" width={width} height={height} aria-hidden="true">
        {items.map((item) => {
          if (item.kind === 'pen') {
            return (
              <polyline
                key={item.id}
                data-item={item.id}
                points={item.pts.map((p) => `${p.nx * width},${p.ny * height}`).join(' ')}
                fill="none"
                stroke={item.color}
                strokeWidth={PEN_WIDTH * scale}
                strokeLinecap="round"
                strokeLinejoin="round"
              />
            );
          }
          if (item.kind === 'highlight') {
            return (
              <rect
                key={item.id}
                data-item={item.id}
                x={item.nx * width}
                y={item.ny * height}
                width={item.nw * width}
                height={item.nh * height}
                fill={item.color}
                opacity={HIGHLIGHT_OPACITY}
              />
            );
          }
          return null;
        })}
        {band && (
          <rect
            className="markup-band"
            x={band.nx * width}
            y={band.ny * height}
            width={band.nw * width}
            height={band.nh * height}
            fill={state.tool === 'box' ? '#000000' : state.highlightColor}
            opacity={state.tool === 'box' ? BOX_BAND_OPACITY : HIGHLIGHT_BAND_OPACITY}
          />
        )}
      </svg>
      {items.filter(isFramed).map((item) => (
        <div
          key={item.id}
          data-item={item.id}
          className={`markup-frame markup-${item.kind}${item.id === state.selected ? ' is-selected' : ''}`}
          style={{
            left: percent(item.nx),
            top: percent(item.ny),
            width: percent(item.nw),
            height: percent(item.nh),
          }}
          onPointerDown={pressFrame(item)}
        >
          {item.kind === 'image' && (
            <img className="markup-picture" src={item.dataUrl} alt="" draggable={false} />
          )}
          {item.id === state.selected && (
            <>
              {CORNERS.map((corner) => (
                <span
                  key={corner}
                  // The crop box's corner handles, so both editors' handles look and work alike.
                  className={`crop-handle crop-handle-${corner}`}
                  data-corner={corner}
                  onPointerDown={pressHandle(item, corner)}
                />
              ))}
              <button
                type="button"
                className="markup-remove"
                title="Remove (Delete)"
                aria-label="Remove (Delete)"
                onPointerDown={(event) => event.stopPropagation()}
                onClick={() => dispatch({ type: 'remove', id: item.id, how: 'button' })}
              >
                ✕
              </button>
            </>
          )}
        </div>
      ))}
      {items.map((item) =>
        item.kind === 'text' ? (
          <input
            key={item.id}
            data-item={item.id}
            className="markup-text"
            type="text"
            value={item.text}
            autoFocus={item.id === focusId}
            size={Math.max(4, item.text.length + 1)}
            style={{
              left: item.nx * width,
              top: item.ny * height,
              fontSize: item.size * scale,
              color: item.color,
              fontFamily: fontCss(item.family),
            }}
            onPointerDown={(event) => event.stopPropagation()}
            onFocus={() => dispatch({ type: 'focus-text', id: item.id })}
            onChange={(event) =>
              dispatch({ type: 'change', item: { ...item, text: event.target.value } })
            }
            onBlur={(event) => {
              if (event.target.value.trim() === '')
                dispatch({ type: 'remove', id: item.id, how: 'blank' });
            }}
          />
        ) : null,
      )}
    </div>
  );
}
