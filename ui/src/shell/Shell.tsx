import { useCallback, useEffect, useRef, useState } from 'react';
import {
  logFailure,
  mergeClientSettings,
  onFileDrop,
  openExternalUrl,
  pickPdfPath,
  printDocument,
  readClientSettings,
} from '../bridge';
import type { BlobHandle } from '../bridge';
import { openWebPage } from '../bridge/endpoints';
import { useAuth } from '../cloud/auth';
import type { HomeTool, OneClickOperation, ToolId } from '../tools/descriptor';
import { DocumentView } from './document/DocumentView';
import { ToolPage } from './document/ToolPage';
import {
  dockAfterRevision,
  hidesHistoryButtons,
  INITIAL_RAIL_TAB,
  isEditorSurface,
  surfaceAfterRevision,
  type DockedTool,
  type OneClickRun,
  type OpenSurface,
} from './document/viewState';
import { HomeScreen } from './home';
import { useShortcuts } from './shortcuts';
import { ShortcutsDialog } from './ShortcutsDialog';
import { userMessage } from './messages';
import { useDocument } from './store';
import { TabStrip } from './tabs';
import {
  findTool,
  groupOf,
  recordToolUse,
  surfaceFor,
  useUnavailableTools,
  type RailGroup,
} from './tools';
import { useFind, useFindShortcut, type ReadingPosition } from './viewer';
import { useOnline } from './hooks';

/** Said where the document is when the desktop's print job fails. */
const PRINT_FAILED_MESSAGE = 'Could not print this document.';

/** What fills the window below the title bar: home, a tool page, or the document view. */
export function Shell() {
  const store = useDocument();
  const { doc } = store;
  const online = useOnline();
  const auth = useAuth();
  const signedIn = auth.user !== null;
  const unavailable = useUnavailableTools(doc?.bytes);

  const [railTab, setRailTab] = useState<RailGroup>(INITIAL_RAIL_TAB);
  const [railOpen, setRailOpen] = useState(true);
  const [thumbsOpen, setThumbsOpen] = useState(true);
  const [outlineOpen, setOutlineOpen] = useState(false);
  const [shortcutsOpen, setShortcutsOpen] = useState(false);
  // Bumped to ask the toolbar's page field to open and the viewer to fit the page.
  const [goToPageRequest, setGoToPageRequest] = useState(0);
  const [fitPageRequest, setFitPageRequest] = useState(0);
  const [jump, setJump] = useState<{ page: number; serial: number } | null>(null);
  const [zoom, setZoom] = useState(1);
  const [currentPage, setCurrentPage] = useState(0);
  const [pageCount, setPageCount] = useState(0);
  const [scrollTarget, setScrollTarget] = useState<number | null>(null);
  const [surface, setSurface] = useState<OpenSurface | null>(null);
  const [docked, setDocked] = useState<DockedTool | null>(null);
  const [oneClick, setOneClick] = useState<OneClickRun | null>(null);
  const [toolPage, setToolPage] = useState<HomeTool | null>(null);
  const [passwordNotice, setPasswordNotice] = useState(false);
  const rememberedTool = useRef<ToolId | null>(null);
  // Each tab's reading position, so that coming back to a tab finds it where it was left.
  const positions = useRef(new Map<string, ReadingPosition>());
  // Equal to no revision, so the very first check counts as a change.
  const lastRevision = useRef<number | null | undefined>(undefined);

  const find = useFind({
    pdf: doc?.bytes ?? null,
    revision: doc?.rev ?? null,
    password: doc?.password,
    onScrollTo: setScrollTarget,
  });

  useFindShortcut(doc !== null && !isEditorSurface(surface) && !passwordNotice, find.openFind);

  useEffect(() => {
    let live = true;
    readClientSettings().then((settings) => {
      if (!live) return;
      if (settings.railOpen === false) setRailOpen(false);
      if (settings.thumbsOpen === false) setThumbsOpen(false);
      if (settings.outlineOpen === true) setOutlineOpen(true);
    }, logFailure);
    return () => {
      live = false;
    };
  }, []);

  const closeWork = useCallback(() => {
    setSurface(null);
    setDocked(null);
    setOneClick(null);
    setPasswordNotice(false);
  }, []);

  const runOneClick = useCallback(
    (toolId: ToolId, operation: OneClickOperation, docId: string, pdf: BlobHandle) => {
      setOneClick({ toolId, error: null });
      operation(pdf).then(
        async (result) => {
          // The result belongs to the document it was made from, even if another tab came
          // forward meanwhile.
          await store.replace(result, docId);
          setOneClick((current) => (current?.toolId === toolId ? null : current));
        },
        (error: unknown) => {
          const sentence = userMessage(error, 'Could not apply this tool.');
          setOneClick((current) =>
            current?.toolId === toolId ? { toolId, error: sentence } : current,
          );
        },
      );
    },
    [store],
  );

  const pickTool = useCallback(
    (id: ToolId) => {
      const tool = findTool(id);
      if (!tool || !doc || unavailable.has(tool.id)) return;
      void recordToolUse(tool.id);
      if (railTab !== 'All tools') setRailTab(groupOf(tool.id));
      closeWork();
      if (doc.encrypted && tool.id !== 'unlock-pdf') {
        setPasswordNotice(true);
        return;
      }
      const opening = surfaceFor(tool.id, { signedIn, online });
      if (!opening) return;
      if (opening.place === 'surface') {
        setSurface({ toolId: tool.id, surface: opening.surface });
      } else if (opening.place === 'one-click') {
        runOneClick(tool.id, opening.operation, doc.id, doc.bytes);
      } else {
        setDocked({ tool, panel: opening.panel });
      }
    },
    [doc, unavailable, railTab, closeWork, signedIn, online, runOneClick],
  );

  // A new revision (tab switch, going home, open, replace, undo, redo) closes the work that was
  // open on the old one, then hands a remembered tool to the document now active.
  const revision = doc?.rev ?? null;
  useEffect(() => {
    if (lastRevision.current === revision) return;
    lastRevision.current = revision;
    const bytesId = doc?.bytes.id ?? null;
    setDocked((current) => dockAfterRevision(current, bytesId));
    setOneClick(null);
    setToolPage(null);
    setPasswordNotice(false);
    setSurface((current) => surfaceAfterRevision(current, bytesId));
    find.close();
    if (rememberedTool.current && revision !== null) {
      const tool = rememberedTool.current;
      rememberedTool.current = null;
      pickTool(tool);
    }
    // pickTool and find change with every render; only the revision matters here.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [revision]);

  const startTool = useCallback(
    async (id: ToolId) => {
      const tool = findTool(id);
      if (!tool) return;
      void recordToolUse(tool.id);
      if (tool.placement === 'home') {
        setToolPage(tool);
        return;
      }
      const path = await pickPdfPath();
      if (path === null) return;
      rememberedTool.current = tool.id;
      await store.openPath(path);
    },
    [store],
  );

  // Drops open PDFs unless a tool's own page, panel or surface is in charge of the window.
  const dropsAccepted = toolPage === null && docked === null && surface === null;
  const acceptDrops = useRef(dropsAccepted);
  acceptDrops.current = dropsAccepted;
  useEffect(
    () =>
      onFileDrop((paths) => {
        if (acceptDrops.current) void store.openDroppedPaths(paths);
      }),
    [store],
  );

  const setPane = (key: 'railOpen' | 'thumbsOpen' | 'outlineOpen', value: boolean) => {
    ({ railOpen: setRailOpen, thumbsOpen: setThumbsOpen, outlineOpen: setOutlineOpen })[key](value);
    mergeClientSettings({ [key]: value }).catch(logFailure);
  };

  const openLink = useCallback((url: string) => {
    openExternalUrl(url).catch(logFailure);
  }, []);

  // Home counts as the first tab, as in the tab strip.
  const stepTab = (step: number) => {
    const order = [null, ...store.tabs.map((tab) => tab.id)];
    const at = order.indexOf(store.activeId);
    const next = order[(at + step + order.length) % order.length];
    if (next === undefined || next === store.activeId) return;
    if (next === null) store.goHome();
    else store.switchTab(next);
  };

  const reading = doc !== null && surface === null;
  const print = () => {
    if (!doc) return;
    printDocument(doc.bytes, doc.name, doc.password).catch((error: unknown) => {
      logFailure(error);
      store.reportError(userMessage(error, PRINT_FAILED_MESSAGE));
    });
  };
  const history = doc !== null && !hidesHistoryButtons(surface);
  useShortcuts(true, {
    open: () => void store.showOpenDialog(),
    save: doc ? () => void store.save() : undefined,
    'close-tab': doc ? store.close : undefined,
    'next-tab': store.tabs.length > 0 ? () => stepTab(1) : undefined,
    'previous-tab': store.tabs.length > 0 ? () => stepTab(-1) : undefined,
    undo: history && store.canUndo ? () => void store.undo() : undefined,
    redo: history && store.canRedo ? () => void store.redo() : undefined,
    print: reading ? print : undefined,
    'go-to-page': reading ? () => setGoToPageRequest((n) => n + 1) : undefined,
    'toggle-outline': reading ? () => setPane('outlineOpen', !outlineOpen) : undefined,
    'fit-page': reading ? () => setFitPageRequest((n) => n + 1) : undefined,
    'fit-width': doc ? () => setZoom(1) : undefined,
    'show-shortcuts': () => setShortcutsOpen(true),
  });

  for (const id of positions.current.keys()) {
    if (!store.tabs.some((tab) => tab.id === id)) positions.current.delete(id);
  }

  let screen;
  if (doc) {
    const docId = doc.id;
    screen = (
      <DocumentView
        doc={doc}
        railTab={railTab}
        onRailTab={(group) => {
          setRailTab(group);
          if (!railOpen) setPane('railOpen', true);
        }}
        railOpen={railOpen}
        onToggleRail={() => setPane('railOpen', !railOpen)}
        thumbsOpen={thumbsOpen}
        onToggleThumbs={() => setPane('thumbsOpen', !thumbsOpen)}
        zoom={zoom}
        onZoom={setZoom}
        currentPage={currentPage}
        onCurrentPage={setCurrentPage}
        pageCount={pageCount}
        onPageCount={setPageCount}
        scrollTarget={scrollTarget}
        onScrollTarget={setScrollTarget}
        position={positions.current.get(docId)}
        onPosition={(position) => positions.current.set(docId, position)}
        surface={surface}
        onCloseSurface={() => setSurface(null)}
        onSurfaceStaysOpenFor={(bytesId) =>
          setSurface((current) => current && { ...current, staysOpenFor: bytesId })
        }
        onHandOverSurface={() =>
          setSurface((current) => {
            const next = current?.surface.handOver?.();
            return current && next ? { toolId: current.toolId, surface: next } : current;
          })
        }
        docked={docked}
        onCloseDocked={() => setDocked(null)}
        onDockStaysOpenFor={(bytesId) =>
          setDocked((current) => current && { ...current, staysOpenFor: bytesId })
        }
        oneClick={oneClick}
        onCloseOneClick={() => setOneClick(null)}
        passwordNotice={passwordNotice}
        onClosePasswordNotice={() => setPasswordNotice(false)}
        onPick={pickTool}
        find={find}
        outlineOpen={outlineOpen}
        onToggleOutline={() => setPane('outlineOpen', !outlineOpen)}
        goToPageRequest={goToPageRequest}
        fitPageRequest={fitPageRequest}
        onFitPage={(fitZoom, page) => {
          setZoom(fitZoom);
          setScrollTarget(page);
        }}
        jump={jump}
        onJump={(page) => setJump((last) => ({ page, serial: (last?.serial ?? 0) + 1 }))}
        onExternalLink={openLink}
        onPrint={print}
      />
    );
  } else if (toolPage) {
    screen = <ToolPage tool={toolPage} onBack={() => setToolPage(null)} />;
  } else {
    screen = (
      <HomeScreen
        onStartTool={(id) => void startTool(id)}
        onOpenDialog={() => void store.showOpenDialog()}
        onSignIn={auth.openSignIn}
        onOpenDriveWebsite={() => openWebPage('/files').catch(logFailure)}
      />
    );
  }

  return (
    <div className="shell">
      {store.tabs.length > 0 && <TabStrip />}
      <div className="shell-screen">{screen}</div>
      {shortcutsOpen && <ShortcutsDialog onClose={() => setShortcutsOpen(false)} />}
    </div>
  );
}
