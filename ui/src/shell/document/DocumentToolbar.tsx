import { useEffect, useRef, useState } from 'react';
import type { PageLabelRange } from '../rendering';
import { ToolGroupTabs, type RailGroup } from '../tools';
import { PageIndicator } from './PageIndicator';
import { zoomIn, zoomLabel, zoomOut } from './viewState';

export interface DocumentToolbarProps {
  railTab: RailGroup;
  onRailTab(group: RailGroup): void;
  showHistory: boolean;
  canUndo: boolean;
  canRedo: boolean;
  onUndo(): void;
  onRedo(): void;
  zoom: number;
  onZoom(zoom: number): void;
  currentPage: number;
  pageCount: number;
  pageLabels: readonly PageLabelRange[];
  onGoToPage(page: number): void;
  /** Opens the page field; bumped by the go-to-page key. */
  goToPageRequest: number;
  outlineOpen: boolean;
  onToggleOutline(): void;
  /** Absent where printing is not offered. */
  onPrint?(): void;
  onOpen(): void;
  /** Resolves with the path written, or null when nothing was saved. */
  onSave(): Promise<string | null>;
  onClose(): void;
}

const SAVED_NOTICE_MS = 1600;

export function DocumentToolbar(props: DocumentToolbarProps) {
  const { zoom, onZoom } = props;
  const [saved, setSaved] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout>>();
  useEffect(() => () => clearTimeout(timer.current), []);

  const save = async () => {
    const path = await props.onSave();
    if (path === null) return;
    setSaved(true);
    clearTimeout(timer.current);
    timer.current = setTimeout(() => setSaved(false), SAVED_NOTICE_MS);
  };

  return (
    <div className="document-toolbar" role="toolbar" aria-label="Document">
      <ToolGroupTabs group={props.railTab} onSelect={props.onRailTab} />
      <div className="document-toolbar-left">
        {props.showHistory && (
          <>
            <button
              type="button"
              className="icon-button"
              title="Undo"
              aria-label="Undo"
              disabled={!props.canUndo}
              onClick={props.onUndo}
            >
              ↶
            </button>
            <button
              type="button"
              className="icon-button"
              title="Redo"
              aria-label="Redo"
              disabled={!props.canRedo}
              onClick={props.onRedo}
            >
              ↷
            </button>
            <span className="toolbar-separator" aria-hidden="true" />
          </>
        )}
        <button
          type="button"
          className="icon-button"
          title="Zoom out"
          aria-label="Zoom out"
          onClick={() => onZoom(zoomOut(zoom))}
        >
          −
        </button>
        <span className="zoom-label">{zoomLabel(zoom)}</span>
        <button
          type="button"
          className="icon-button"
          title="Zoom in"
          aria-label="Zoom in"
          onClick={() => onZoom(zoomIn(zoom))}
        >
          {/* Drawn, not typed: the full-width plus is missing from many desktop fonts. */}
          <svg width="12" height="12" viewBox="0 0 12 12" aria-hidden="true">
            <path d="M6 1v10M1 6h10" stroke="currentColor" strokeWidth="1.5" />
          </svg>
        </button>
        <button
          type="button"
          className="icon-button"
          title="Fit width"
          aria-label="Fit width"
          onClick={() => onZoom(1)}
        >
          ⤢
        </button>
        <PageIndicator
          currentPage={props.currentPage}
          pageCount={props.pageCount}
          pageLabels={props.pageLabels}
          onGoToPage={props.onGoToPage}
          editRequest={props.goToPageRequest}
        />
        <span className="toolbar-separator" aria-hidden="true" />
        <button
          type="button"
          className="icon-button"
          title={props.outlineOpen ? 'Hide outline' : 'Show outline'}
          aria-label="Outline"
          aria-pressed={props.outlineOpen}
          onClick={props.onToggleOutline}
        >
          ☰
        </button>
        {props.onPrint && (
          <button
            type="button"
            className="icon-button"
            title="Print (Ctrl+P)"
            aria-label="Print"
            onClick={props.onPrint}
          >
            ⎙
          </button>
        )}
      </div>
      <div className="document-toolbar-right">
        <button type="button" className="button" onClick={props.onOpen}>
          Open
        </button>
        <button type="button" className="button" onClick={() => void save()}>
          {saved ? 'Saved ✓' : 'Save as…'}
        </button>
        <button type="button" className="button" onClick={props.onClose}>
          Close
        </button>
      </div>
    </div>
  );
}
