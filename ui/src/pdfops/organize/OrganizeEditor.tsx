import { logFailure } from '../../bridge/ipc';
import { useCallback, useEffect, useReducer, useRef, useState, type KeyboardEvent } from 'react';
import type { DocumentRecord } from '../../shell/store';
import { PagePreview } from '../../shell/viewer';
import { rebuildPages } from '../assembly';
import { useEditorSave } from '../dock/useEditorSave';
import { useMounted } from '../dock/useMounted';
import { isChanged, organizeHistory, startOrganize } from './history';
import { OrganizeActions, OrganizeTile } from './OrganizeTile';
import { OrganizeDock } from './OrganizeDock';
import { useLazyThumbnails } from './useLazyThumbnails';
import '../dock/dock.css';
import './organize.css';

export const THUMBNAIL_WIDTH = 240;
export const PREVIEW_WIDTH = 1400;
export const MIN_TILE_WIDTH = 158;

export interface OrganizeEditorProps {
  doc: DocumentRecord;
  zoom: number;
  onClose(): void;
}

/** How many tiles sit in one row of the grid, from where the tiles actually are. */
function columnsOf(tiles: HTMLElement[]): number {
  const top = tiles[0]?.offsetTop;
  const inFirstRow = tiles.findIndex((tile) => tile.offsetTop !== top);
  return inFirstRow > 0 ? inFirstRow : Math.max(1, tiles.length);
}

/**
 * Reorders, turns and deletes pages on tiles; nothing changes in the document until "Save
 * changes", which rebuilds it in the new order as the tab's next version.
 */
export function OrganizeEditor({ doc, zoom, onClose }: OrganizeEditorProps) {
  const pages = doc.renderer.meta;
  const total = pages.length;
  const [history, dispatch] = useReducer(organizeHistory, total, startOrganize);
  const { items } = history;
  const { images: thumbnails, setVisible } = useLazyThumbnails(doc.renderer, THUMBNAIL_WIDTH);
  const { busy, error, setError, save: saveBuilt } = useEditorSave(doc, onClose);
  const mounted = useMounted();
  const grid = useRef<HTMLDivElement>(null);

  // One observer for every tile; without one (a bare test page) every tile counts as in view.
  const observer = useRef<IntersectionObserver | null>(null);
  const observed = useRef(new Map<Element, number>());
  useEffect(() => {
    if (typeof IntersectionObserver !== 'function') return;
    const watching = new IntersectionObserver(
      (entries) => {
        for (const entry of entries) {
          const page = observed.current.get(entry.target);
          if (page !== undefined) setVisible(page, entry.isIntersecting);
        }
      },
      // A row's worth ahead, so the next thumbnails are on their way before they show.
      { root: grid.current, rootMargin: '300px 0px' },
    );
    observer.current = watching;
    for (const element of observed.current.keys()) watching.observe(element);
    return () => watching.disconnect();
  }, [setVisible]);
  const observe = useCallback(
    (element: Element, pageIndex: number) => {
      observed.current.set(element, pageIndex);
      if (observer.current) observer.current.observe(element);
      else if (typeof IntersectionObserver !== 'function') setVisible(pageIndex, true);
      return () => {
        observed.current.delete(element);
        observer.current?.unobserve(element);
        setVisible(pageIndex, false);
      };
    },
    [setVisible],
  );

  // The large renders are made on first look and kept while the editor is open.
  const [preview, setPreview] = useState<number | null>(null);
  const [large, setLarge] = useState<ReadonlyMap<number, string>>(new Map());
  const asked = useRef(new Set<number>());
  const previewed = preview === null ? undefined : items[preview];
  useEffect(() => {
    if (!previewed || asked.current.has(previewed.pageIndex)) return;
    const page = previewed.pageIndex;
    asked.current.add(page);
    doc.renderer.render(page, PREVIEW_WIDTH).then((url) => {
      if (mounted.current) setLarge((previous) => new Map(previous).set(page, url));
    }, logFailure);
  }, [previewed, doc.renderer, mounted]);

  const move = useCallback((position: number, by: -1 | 1) => {
    dispatch({ type: 'move', position, by });
  }, []);
  const rotate = useCallback((position: number) => dispatch({ type: 'rotate', position }), []);
  const remove = useCallback((position: number) => dispatch({ type: 'delete', position }), []);

  const save = () => {
    if (items.length === 0) {
      setError('Keep at least one page.');
      return;
    }
    const refs = items.map((item) => ({
      fileIndex: 0,
      pageIndex: item.pageIndex,
      rotation: item.rotation,
    }));
    saveBuilt(() => rebuildPages([doc.bytes], refs), 'Could not rebuild the PDF.');
  };

  // Arrow keys walk the tiles' page buttons as they stand in the grid; Home and End go to the ends.
  const onGridKey = (event: KeyboardEvent<HTMLDivElement>) => {
    const buttons = Array.from(
      grid.current?.querySelectorAll<HTMLElement>('.rotate-tile-page') ?? [],
    );
    const from = buttons.indexOf(event.target as HTMLElement);
    if (from < 0) return;
    const tiles = buttons.map((button) => button.parentElement as HTMLElement);
    const columns = columnsOf(tiles);
    const steps: Record<string, number> = {
      ArrowLeft: -1,
      ArrowRight: 1,
      ArrowUp: -columns,
      ArrowDown: columns,
      Home: -from,
      End: buttons.length - 1 - from,
    };
    const step = steps[event.key];
    if (step === undefined) return;
    event.preventDefault();
    const to = Math.min(buttons.length - 1, Math.max(0, from + step));
    buttons[to]?.focus();
    buttons[to]?.scrollIntoView?.({ block: 'nearest' });
  };

  const minTile = Math.round(MIN_TILE_WIDTH * zoom);
  return (
    <div className="organize-editor">
      <div
        className="organize-grid"
        ref={grid}
        role="group"
        aria-label="Pages"
        style={{ gridTemplateColumns: `repeat(auto-fill, minmax(${minTile}px, 1fr))` }}
        onKeyDown={onGridKey}
      >
        {items.map((item, position) => (
          <OrganizeTile
            key={item.id}
            position={position}
            last={position === items.length - 1}
            page={pages[item.pageIndex]}
            pageIndex={item.pageIndex}
            rotation={item.rotation}
            image={thumbnails.get(item.pageIndex)}
            observe={observe}
            onView={setPreview}
            onMove={move}
            onRotate={rotate}
            onDelete={remove}
          />
        ))}
      </div>
      <OrganizeDock
        kept={items.length}
        total={total}
        error={error}
        busy={busy}
        changed={isChanged(items, total)}
        canUndo={history.undo.length > 0}
        canRedo={history.redo.length > 0}
        onUndo={() => dispatch({ type: 'undo' })}
        onRedo={() => dispatch({ type: 'redo' })}
        onSave={save}
        onClose={onClose}
      />
      {preview !== null && previewed && (
        <PagePreview
          image={large.get(previewed.pageIndex) ?? null}
          rotation={previewed.rotation}
          label={`Page ${preview + 1}`}
          position={`${preview + 1} of ${items.length}`}
          onPrevious={preview > 0 ? () => setPreview(preview - 1) : undefined}
          onNext={preview < items.length - 1 ? () => setPreview(preview + 1) : undefined}
          onClose={() => setPreview(null)}
          actions={
            <OrganizeActions
              n={preview + 1}
              first={preview === 0}
              last={preview === items.length - 1}
              onMove={(by) => {
                move(preview, by);
                setPreview(preview + by);
              }}
              onRotate={() => rotate(preview)}
              onDelete={() => {
                remove(preview);
                setPreview(null);
              }}
            />
          }
        />
      )}
    </div>
  );
}
