import { AskPanel } from '../../cloud/ask/AskPanel';
import { ServerToolPanel } from '../../cloud/serverTools/ServerToolPanel';
import { MarkupEditor } from '../../editors/markup/MarkupEditor';
import { TextEditor } from '../../editors/text/TextEditor';
import { CropEditor } from '../../pdfops/crop/CropEditor';
import { DOCK_PANEL_TOOLS } from '../../pdfops/dock/dockTools';
import { OrganizeEditor } from '../../pdfops/organize/OrganizeEditor';
import { ReadAloudPanel } from '../../pdfops/readAloud/ReadAloudPanel';
import { ReadingMode } from '../../pdfops/reading/ReadingMode';
import { ToolDock } from '../../pdfops/dock/ToolDock';
import type { PageSurfaceProps } from '../../pdfops/dock/types';
import { FormFiller } from '../../pdfops/forms/FormFiller';
import { RotateEditor } from '../../pdfops/rotate/RotateEditor';
import { useDocument, type DocumentRecord } from '../store';
import { findTool, ToolRail, type RailGroup } from '../tools';
import { FindBar, PageViewer, type FindController, type ReadingPosition } from '../viewer';
import { useDocumentNavigation } from '../viewer/useDocumentNavigation';
import { DocumentNotes } from './DocumentNotes';
import { DocumentToolbar } from './DocumentToolbar';
import { OutlinePane } from './OutlinePane';
import { PagesPane } from './PagesPane';
import { PasswordNotice } from './PasswordNotice';
import { RailPanel } from './RailPanel';
import { SurfaceFrame } from './SurfaceFrame';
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
  /** The markup editor hands over to the text editor. */
  onEditText(): void;
  /** The text editor hands over to the markup editor. */
  onMarkup(): void;
  docked: DockedTool | null;
  onCloseDocked(): void;
  /** The docked tool stays open over the revision whose bytes are `bytesId`. */
  onDockStaysOpenFor(bytesId: number): void;
  oneClick: OneClickRun | null;
  onCloseOneClick(): void;
  passwordNotice: boolean;
  onClosePasswordNotice(): void;
  onPick(toolId: string): void;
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

const toolName = (id: string) => findTool(id)?.name ?? id;

export function DocumentView(props: DocumentViewProps) {
  const { doc, find } = props;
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
        title={toolName(props.oneClick.toolId)}
        error={props.oneClick.error}
        onClose={props.onCloseOneClick}
      />
    );
  } else if (props.docked?.panel === 'tool-dock' && DOCK_PANEL_TOOLS.has(props.docked.toolId)) {
    rightRail = (
      <ToolDock
        key={`${doc.id}:${props.docked.toolId}`}
        toolId={props.docked.toolId}
        title={toolName(props.docked.toolId)}
        doc={doc}
        onClose={props.onCloseDocked}
        onStaysOpenFor={props.onDockStaysOpenFor}
      />
    );
  } else if (props.docked?.panel === 'read-aloud') {
    rightRail = (
      <ReadAloudPanel
        key={doc.id}
        doc={doc}
        onGoToPage={props.onScrollTarget}
        onClose={props.onCloseDocked}
      />
    );
  } else if (props.docked?.panel === 'server-tool') {
    rightRail = (
      <ServerToolPanel
        key={`${doc.id}:${props.docked.toolId}`}
        toolId={props.docked.toolId}
        doc={doc}
        onClose={props.onCloseDocked}
      />
    );
  } else if (props.docked?.panel === 'ask') {
    rightRail = (
      <AskPanel
        key={doc.id}
        doc={doc}
        onGoToPage={props.onScrollTarget}
        onClose={props.onCloseDocked}
      />
    );
  } else if (props.docked) {
    // Panels still to come keep an empty frame the user can close.
    rightRail = <RailPanel title={toolName(props.docked.toolId)} onClose={props.onCloseDocked} />;
  } else if (props.thumbsOpen) {
    rightRail = (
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

  const pageSurface: PageSurfaceProps = {
    doc,
    zoom: props.zoom,
    scrollTarget: props.scrollTarget,
    onScrollTarget: props.onScrollTarget,
    onCurrentPage: props.onCurrentPage,
    onPageCount: props.onPageCount,
    onClose: props.onCloseSurface,
  };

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
          <ToolRail
            group={props.railTab}
            bytes={doc.bytes}
            activeToolId={highlightedTool(props.surface, props.docked, props.oneClick)}
            onPick={props.onPick}
            open={props.railOpen}
            onToggle={props.onToggleRail}
          />
        </div>
        {props.surface?.kind === 'rotate-editor' ? (
          <RotateEditor
            key={`${doc.id}:${doc.rev}`}
            doc={doc}
            zoom={props.zoom}
            onClose={props.onCloseSurface}
          />
        ) : props.surface?.kind === 'organize-editor' ? (
          <OrganizeEditor
            key={`${doc.id}:${doc.rev}`}
            doc={doc}
            zoom={props.zoom}
            onClose={props.onCloseSurface}
          />
        ) : props.surface?.kind === 'reading-mode' ? (
          <ReadingMode
            key={`${doc.id}:${doc.rev}`}
            doc={doc}
            zoom={props.zoom}
            onExit={props.onCloseSurface}
          />
        ) : props.surface?.kind === 'crop-editor' ? (
          <CropEditor key={`${doc.id}:${doc.rev}`} {...pageSurface} />
        ) : props.surface?.kind === 'form-filler' ? (
          // Keyed by document, not revision: undo or redo keeps the filler, which reads the new
          // version itself.
          <FormFiller key={doc.id} {...pageSurface} />
        ) : props.surface?.kind === 'text-editor' ? (
          // Keyed by document: the editor reads its own saves anew rather than starting over.
          <TextEditor
            key={doc.id}
            {...pageSurface}
            onMarkup={props.onMarkup}
            onStaysOpenFor={props.onSurfaceStaysOpenFor}
          />
        ) : props.surface?.kind === 'markup-editor' ? (
          <MarkupEditor
            // The same key across mode changes: picking another markup tool keeps the items.
            key={`${doc.id}:${doc.rev}`}
            doc={doc}
            mode={props.surface.mode}
            zoom={props.zoom}
            scrollTarget={props.scrollTarget}
            onScrollTarget={props.onScrollTarget}
            onCurrentPage={props.onCurrentPage}
            onPageCount={props.onPageCount}
            onExit={props.onCloseSurface}
            onEditText={props.surface.mode === 'edit' ? props.onEditText : undefined}
          />
        ) : props.surface ? (
          <SurfaceFrame title={toolName(props.surface.toolId)} onClose={props.onCloseSurface} />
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
