import {
  createContext,
  useContext,
  useEffect,
  useMemo,
  useRef,
  useState,
  useSyncExternalStore,
  type ReactNode,
} from 'react';
import { onCloseRequested, onOpenFile } from '../../bridge';
import { DocumentStore, type DocumentRecord, type StoreState } from './documentStore';
import type { RecentFile } from './recents';

export interface DocumentTab {
  id: string;
  name: string;
  dirty: boolean;
}

/** What screens see of the store, and what they may do with it. None of the operations throws. */
export interface DocumentContextValue {
  tabs: DocumentTab[];
  activeId: string | null;
  /** The active document, or null while the home screen shows. */
  doc: DocumentRecord | null;
  /** The last failure to open or update; cleared when the next open starts. */
  error: string | null;
  canUndo: boolean;
  canRedo: boolean;
  confirmCloseId: string | null;
  /** The password prompt's subject, while one is pending. */
  passwordRequest: { key: number; name: string; wrong: boolean } | null;
  /** Why the last save of the active document failed, until the next save starts. */
  saveError: string | null;
  quitPromptOpen: boolean;
  dirtyCount: number;
  /** The recent files as listed: the first 12, newest first. */
  recents: readonly RecentFile[];

  openFile: DocumentStore['openFile'];
  openPath: DocumentStore['openPath'];
  replace: DocumentStore['replace'];
  undo: DocumentStore['undo'];
  redo: DocumentStore['redo'];
  closeTab: DocumentStore['closeTab'];
  close: DocumentStore['close'];
  confirmClose: DocumentStore['confirmClose'];
  cancelClose: DocumentStore['cancelClose'];
  switchTab: DocumentStore['switchTab'];
  goHome: DocumentStore['goHome'];
  save: DocumentStore['save'];
  dismissSaveError: DocumentStore['dismissSaveError'];
  dismissError: DocumentStore['dismissError'];
  reportError: DocumentStore['reportError'];
  submitPassword: DocumentStore['submitPassword'];
  cancelPassword: DocumentStore['cancelPassword'];
  showOpenDialog: DocumentStore['showOpenDialog'];
  openDroppedPaths: DocumentStore['openDroppedPaths'];
  keepWorking: DocumentStore['keepWorking'];
  quitAnyway: DocumentStore['quitAnyway'];
  toggleStar: DocumentStore['toggleStar'];
  clearRecents: DocumentStore['clearRecents'];
}

const DocumentContext = createContext<DocumentContextValue | null>(null);

function publish(store: DocumentStore, state: StoreState): DocumentContextValue {
  const doc = state.records.find((record) => record.id === state.activeId) ?? null;
  const request = state.passwordRequest;
  return {
    tabs: state.records.map(({ id, name, dirty }) => ({ id, name, dirty })),
    activeId: state.activeId,
    doc,
    error: state.error,
    canUndo: (doc?.past.length ?? 0) > 0,
    canRedo: (doc?.future.length ?? 0) > 0,
    confirmCloseId: state.confirmCloseId,
    passwordRequest: request && { key: request.key, name: request.name, wrong: request.wrong },
    saveError:
      state.saveFailure && state.saveFailure.id === state.activeId
        ? state.saveFailure.message
        : null,
    quitPromptOpen: state.quitPromptOpen,
    dirtyCount: state.records.filter((record) => record.dirty).length,
    recents: state.recents,

    openFile: store.openFile,
    openPath: store.openPath,
    replace: store.replace,
    undo: store.undo,
    redo: store.redo,
    closeTab: store.closeTab,
    close: store.close,
    confirmClose: store.confirmClose,
    cancelClose: store.cancelClose,
    switchTab: store.switchTab,
    goHome: store.goHome,
    save: store.save,
    dismissSaveError: store.dismissSaveError,
    dismissError: store.dismissError,
    reportError: store.reportError,
    submitPassword: store.submitPassword,
    cancelPassword: store.cancelPassword,
    showOpenDialog: store.showOpenDialog,
    openDroppedPaths: store.openDroppedPaths,
    keepWorking: store.keepWorking,
    quitAnyway: store.quitAnyway,
    toggleStar: store.toggleStar,
    clearRecents: store.clearRecents,
  };
}

/**
 * Owns the open documents for as long as it is mounted. On mount it loads the recent files,
 * opens the launch file (once), follows the host's "open-file" and guards the window's close.
 * Drops are the shell's to route, through `openDroppedPaths`.
 */
export function DocumentProvider({ children }: { children: ReactNode }) {
  const [store] = useState(() => new DocumentStore());
  const state = useSyncExternalStore(store.subscribe, store.getState);
  const launchFileAsked = useRef(false);

  useEffect(() => {
    store.activate();
    if (!launchFileAsked.current) {
      launchFileAsked.current = true;
      void store.openLaunchFile();
    }
    const stopOpenFile = onOpenFile((path) => void store.openPath(path));
    const stopCloseGuard = onCloseRequested(store.guardClose);
    return () => {
      stopOpenFile();
      stopCloseGuard();
      store.dispose();
    };
  }, [store]);

  const value = useMemo(() => publish(store, state), [store, state]);
  return <DocumentContext.Provider value={value}>{children}</DocumentContext.Provider>;
}

export function useDocument(): DocumentContextValue {
  const value = useContext(DocumentContext);
  if (!value) throw new Error('useDocument must be used within DocumentProvider');
  return value;
}
