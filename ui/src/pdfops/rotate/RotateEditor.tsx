import { useCallback, useEffect, useReducer, useRef, useState } from 'react';
import type { DocumentRecord } from '../../shell/store';
import { PagePreview } from '../../shell/viewer';
import { rebuildPages } from '../assembly';
import { useEditorSave } from '../dock/useEditorSave';
import { useMounted } from '../dock/useMounted';
import { isTurned, startHistory, turnHistory } from './history';
import { RotateDock } from './RotateDock';
import { RotateTile } from './RotateTile';
import { tileSize } from './tiles';
import { useElementWidth } from './useElementWidth';
import { usePageImages } from './usePageImages';
import '../dock/dock.css';
import './rotate.css';
import { logFailure } from '../../bridge';

export const THUMBNAIL_WIDTH = 240;
export const PREVIEW_WIDTH = 1400;

export interface RotateEditorProps {
  doc: DocumentRecord;
  zoom: number;
  onClose(): void;
}

/** Turns pages one by one or all at once; nothing changes in the document until "Save changes". */
export function RotateEditor({ doc, zoom, onClose }: RotateEditorProps) {
  const pages = doc.renderer.meta;
  const count = pages.length;
  const [history, dispatch] = useReducer(turnHistory, count, startHistory);
  const { turns } = history;
  const thumbnails = usePageImages(doc.renderer, THUMBNAIL_WIDTH);
  const { busy, error, save: saveBuilt } = useEditorSave(doc, onClose);
  const mounted = useMounted();

  const grid = useRef<HTMLDivElement>(null);
  const size = tileSize(count, zoom, useElementWidth(grid));

  // The large renders are made on first look and kept while the editor is open.
  const [previewPage, setPreviewPage] = useState<number | null>(null);
  const [large, setLarge] = useState<ReadonlyMap<number, string>>(new Map());
  const asked = useRef(new Set<number>());
  useEffect(() => {
    if (previewPage === null || asked.current.has(previewPage)) return;
    const page = previewPage;
    asked.current.add(page);
    doc.renderer.render(page, PREVIEW_WIDTH).then((url) => {
      if (mounted.current) setLarge((previous) => new Map(previous).set(page, url));
    }, logFailure);
  }, [previewPage, doc.renderer, mounted]);

  const turnPage = useCallback((page: number, by: number) => {
    dispatch({ type: 'turn-page', page, by });
  }, []);

  const save = () => {
    const refs = turns.map((rotation, pageIndex) => ({ fileIndex: 0, pageIndex, rotation }));
    saveBuilt(() => rebuildPages([doc.bytes], refs), 'Could not rotate the PDF.');
  };

  const previewTurn = (by: number) => {
    if (previewPage !== null) turnPage(previewPage, by);
  };

  return (
    <div className="rotate-editor">
      <div className="rotate-grid" ref={grid}>
        {pages.map((page, pageIndex) => (
          <RotateTile
            key={pageIndex}
            pageIndex={pageIndex}
            page={page}
            turn={turns[pageIndex] ?? 0}
            image={thumbnails.get(pageIndex)}
            size={size}
            showNumber={count > 1}
            onView={() => setPreviewPage(pageIndex)}
            onTurn={(by) => turnPage(pageIndex, by)}
          />
        ))}
      </div>
      <RotateDock
        pageCount={count}
        error={error}
        busy={busy}
        turned={isTurned(turns)}
        canUndo={history.undo.length > 0}
        canRedo={history.redo.length > 0}
        onTurnAll={(by) => dispatch({ type: 'turn-all', by })}
        onUndo={() => dispatch({ type: 'undo' })}
        onRedo={() => dispatch({ type: 'redo' })}
        onReset={() => dispatch({ type: 'reset' })}
        onSave={save}
        onClose={onClose}
      />
      {previewPage !== null && (
        <PagePreview
          image={large.get(previewPage) ?? null}
          rotation={turns[previewPage] ?? 0}
          label={`Page ${previewPage + 1}`}
          position={`${previewPage + 1} of ${count}`}
          onPrevious={previewPage > 0 ? () => setPreviewPage(previewPage - 1) : undefined}
          onNext={previewPage < count - 1 ? () => setPreviewPage(previewPage + 1) : undefined}
          onClose={() => setPreviewPage(null)}
          actions={
            <>
              <button
                type="button"
                className="button"
                title="Rotate left"
                aria-label="Rotate left"
                onClick={() => previewTurn(-90)}
              >
                ⟲
              </button>
              <button
                type="button"
                className="button"
                title="Rotate right"
                aria-label="Rotate right"
                onClick={() => previewTurn(90)}
              >
                ⟳
              </button>
            </>
          }
        />
      )}
    </div>
  );
}
