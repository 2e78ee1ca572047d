import { useEffect, useState } from 'react';
import type { ToolId, ToolSurfaceProps } from '../../tools/descriptor';
import { toolById } from '../../tools/registry';
import { useDocument, type DocumentRecord } from '../store';
import { ToolRail, type RailGroup } from '../tools';
import { FindBar, PageViewer, type FindController, type ReadingPosition } from '../viewer';
import { useDocumentNavigation } from '../viewer/useDocumentNavigation';
import { DocumentNotes } from './DocumentNotes';
import { DocumentToolbar } from './DocumentToolbar';
import { OutlinePane } from './OutlinePane';
import { PagesPane } from './PagesPane';
import { PasswordNotice } from './PasswordNotice';
import {
  hidesHistoryButtons,
  highlightedTool,
  type DockedTool,
  type OneClickRun,
  type OpenSurface,
} from './viewState';
import { WorkingPanel } from './WorkingPanel';
import './document.css';

export interface DocumentViewProps {
  doc: DocumentRecord;
  railTab: RailGroup;
  onRailTab(group: RailGroup): void;
  railOpen: boolean;
  onToggleRail(): void;
  thumbsOpen: boolean;
  onToggleThumbs(): void;
  zoom: number;
  onZoom(zoom: number): void;
  currentPage: number;
  onCurrentPage(page: number): void;
  pageCount: number;
  onPageCount(count: number): void;
  scrollTarget: number | null;
  onScrollTarget(page: number | null): void;
  /** Where this document's view stood when it was last shown; none for a new document. */
  position: ReadingPosition | undefined;
  onPosition(position: ReadingPosition): void;
  surface: OpenSurface | null;
  onCloseSurface(): void;
  /** The open surface stays over the revision whose bytes are `bytesId`. */
  onSurfaceStaysOpenFor(bytesId: number): void;
  /** The open surface hands its tool over to the surface's other face. */
  onHandOverSurface(): void;
  docked: DockedTool | null;
  onCloseDocked(): void;
  /** The docked tool stays open over the revision whose bytes are `bytesId`. */
  onDockStaysOpenFor(bytesId: number): void;
  oneClick: OneClickRun | null;
  onCloseOneClick(): void;
  passwordNotice: boolean;
  onClosePasswordNotice(): void;
  onPick(toolId: ToolId): void;
  find: FindController;
  outlineOpen: boolean;
  onToggleOutline(): void;
  /** Opens the page field; bumped by the go-to-page key. */
  goToPageRequest: number;
  /** Fits the current page in the view; bumped by the fit-page key. */
  fitPageRequest: number;
  onFitPage(zoom: number, page: number): void;
  /** The page a typed number asked for, landed on at once. */
  jump: { page: number; serial: number } | null;
  onJump(page: number): void;
  onExternalLink(url: string): void;
  onPrint?(): void;
}

const VIEW_MOUNT = Symbol('the document view');

/**
 * False until a task after the first render for `key`: what it guards mounts in a task of its
 * own, so a document's first layout is never one long task that freezes the window. Without a
 * key, only the view's own first render waits.
 */
function useMountedLater(key: unknown = VIEW_MOUNT): boolean {
  const [ready, setReady] = useState<unknown>(undefined);
  useEffect(() => {
    const timer = setTimeout(() => setReady(key), 0);
    return () => clearTimeout(timer);
  }, [key]);
  return ready === key;
}

export function DocumentView(props: DocumentViewProps) {
  const { doc, find } = props;
  // The rail is the same for every tab; the thumbnails are each document's own.
  const railReady = useMountedLater();
  const thumbnailsReady = useMountedLater(doc.id);
  const store = useDocument();
  const navigation = useDocumentNavigation(doc.renderer);
  // The outline and labels belong to the plain reading view, where the pages are the document's.
  const reading = !props.surface;

  let rightRail;
  if (props.passwordNotice) {
    rightRail = (
      <PasswordNotice
        onClose={props.onClosePasswordNotice}
        onUnlock={() => props.onPick('unlock-pdf')}
      />
    );
  } else if (props.oneClick) {
    rightRail = (
      <WorkingPanel
        title={toolById(props.oneClick.toolId).name}
        error={props.oneClick.error}
        onClose={props.onCloseOneClick}
      />
    );
  } else if (props.docked) {
    const { tool, panel } = props.docked;
    rightRail = (
      <panel.Panel
        key={`${doc.id}:${tool.id}`}
        tool={tool}
        doc={doc}
        onClose={props.onCloseDocked}
        onGoToPage={props.onScrollTarget}
        onStaysOpenFor={props.onDockStaysOpenFor}
      />
    );
  } else if (props.thumbsOpen) {
    rightRail = thumbnailsReady && (
      <PagesPane
        key={doc.id}
        renderer={doc.renderer}
        revision={doc.rev}
        currentPage={props.currentPage}
        onChoose={props.onScrollTarget}
        onHide={props.onToggleThumbs}
      />
    );
  } else {
    rightRail = (
      <button
        type="button"
        className="rail-strip"
        title="Show pages"
        aria-label="Show pages"
        onClick={props.onToggleThumbs}
      >
        ‹
      </button>
    );
  }

  return (
    <div className="document-view">
      <DocumentToolbar
        railTab={props.railTab}
        onRailTab={props.onRailTab}
        showHistory={!hidesHistoryButtons(props.surface)}
        canUndo={store.canUndo}
        canRedo={store.canRedo}
        onUndo={() => void store.undo()}
        onRedo={() => void store.redo()}
        zoom={props.zoom}
        onZoom={props.onZoom}
        currentPage={props.currentPage}
        pageCount={props.pageCount}
        pageLabels={navigation.pageLabels}
        onGoToPage={props.onJump}
        goToPageRequest={props.goToPageRequest}
        outlineOpen={props.outlineOpen}
        onToggleOutline={props.onToggleOutline}
        onPrint={reading ? props.onPrint : undefined}
        onOpen={() => void store.showOpenDialog()}
        onSave={store.save}
        onClose={store.close}
      />
      <DocumentNotes doc={doc} />
      <div className="reader-row">
        <div className={props.railOpen ? 'rail-column' : 'rail-column is-collapsed'}>
          {railReady && (
            <ToolRail
              group={props.railTab}
              bytes={doc.bytes}
              activeToolId={highlightedTool(props.surface, props.docked, props.oneClick)}
              onPick={props.onPick}
              open={props.railOpen}
              onToggle={props.onToggleRail}
            />
          )}
        </div>
        {props.surface ? (
          <OpenToolSurface
            open={props.surface}
            doc={doc}
            zoom={props.zoom}
            scrollTarget={props.scrollTarget}
            onScrollTarget={props.onScrollTarget}
            onCurrentPage={props.onCurrentPage}
            onPageCount={props.onPageCount}
            onClose={props.onCloseSurface}
            onStaysOpenFor={props.onSurfaceStaysOpenFor}
            onHandOver={props.onHandOverSurface}
          />
        ) : (
          <>
            <div className="plain-view">
              {find.open && (
                <FindBar
                  term={find.term}
                  onTermChange={find.setTerm}
                  count={find.results.length}
                  index={find.index}
                  searching={find.searching}
                  onNext={find.next}
                  onPrevious={find.previous}
                  onClose={find.close}
                  focusKey={find.openCount}
                />
              )}
              <PageViewer
                // Each document has a view of its own, which starts where that document was left.
                key={doc.id}
                renderer={doc.renderer}
                revision={doc.rev}
                zoom={props.zoom}
                scrollTarget={props.scrollTarget}
                onScrolled={() => props.onScrollTarget(null)}
                onCurrentPage={props.onCurrentPage}
                onPageCount={props.onPageCount}
                position={props.position}
                onPosition={props.onPosition}
                find={find.open ? { results: find.results, index: find.index } : undefined}
                isXfa={doc.isXfa}
                reading={{
                  onExternalLink: props.onExternalLink,
                  fitPageRequest: props.fitPageRequest,
                  onFitPage: props.onFitPage,
                  jump: props.jump,
                }}
              />
            </div>
            {props.outlineOpen && (
              <div className="outline-column">
                <OutlinePane
                  key={`${doc.id}:${doc.rev}`}
                  outline={navigation.outline}
                  currentPage={props.currentPage}
                  onChoose={props.onScrollTarget}
                  onExternal={props.onExternalLink}
                  onHide={props.onToggleOutline}
                />
              </div>
            )}
            <div
              className={
                props.thumbsOpen || props.passwordNotice || props.oneClick || props.docked
                  ? 'right-rail'
                  : 'right-rail is-collapsed'
              }
            >
              {rightRail}
            </div>
          </>
        )}
      </div>
    </div>
  );
}

interface OpenToolSurfaceProps extends Omit<ToolSurfaceProps, 'toolId' | 'onHandOver'> {
  open: OpenSurface;
  onHandOver(): void;
}

/** The surface a tool named, keyed so that it lives as long as its descriptor says. */
function OpenToolSurface({ open, onHandOver, ...props }: OpenToolSurfaceProps) {
  const { surface, toolId } = open;
  const { doc } = props;
  const Surface = surface.Surface;
  return (
    <Surface
      key={surface.keyedBy === 'document' ? doc.id : `${doc.id}:${doc.rev}`}
      {...props}
      toolId={toolId}
      onHandOver={surface.handOver ? onHandOver : undefined}
    />
  );
}
