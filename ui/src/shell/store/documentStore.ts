// The open documents: their tabs, byte versions, renderers and the prompts that guard them. Kept
// outside React so that operations finishing late act on the store as it is then, not as it was
// when they started.
import {
  baseName,
  destroyWindow,
  EngineError,
  getStartupFile,
  invokeEngine,
  pickPdfPath,
  putBlob,
  readPdfBlob,
  saveBlobHandleAs,
  type BlobHandle,
  type Bytes,
  type CloseRequestEvent,
  logFailure,
} from '../../bridge';
import { userMessage } from '../messages';
import { BlobLedger } from './blobLedger';
import { pushStep, redoStep, undoStep, type HistoryStep } from './history';
import { openDocumentRenderer, PdfPasswordError, type DocumentRenderer } from '../rendering';
import {
  addRecentFile,
  clearRecentFiles,
  listRecentFiles,
  RECENTS_LIMIT,
  toggleRecentStar,
  type RecentFile,
} from './recents';

export const TAB_LIMIT = 12;
/** Versions kept in each of `past` and `future`. */
export { HISTORY_LIMIT } from './history';
/** The page width every revision's renderer is opened at. */
export const RENDER_WIDTH = 1600;

export const TAB_LIMIT_MESSAGE = 'You can have up to 12 documents open. Close one first.';
export const OPEN_FAILED_MESSAGE = 'Could not open this PDF.';
export const UPDATE_FAILED_MESSAGE = 'Could not update this PDF.';
export const SAVE_FAILED_MESSAGE = 'Could not save the file.';

/** One open document. Every version of its bytes is a host blob that no one changes. */
export interface DocumentRecord {
  readonly id: string;
  readonly name: string;
  readonly bytes: BlobHandle;
  readonly renderer: DocumentRenderer;
  readonly rev: number;
  /** Earlier versions, oldest first. */
  readonly past: readonly BlobHandle[];
  /** Versions undone, oldest first. */
  readonly future: readonly BlobHandle[];
  readonly dirty: boolean;
  readonly encrypted: boolean;
  readonly password?: string;
  readonly isXfa: boolean;
  /**
   * Opened without a password but encrypted all the same: the owner restricted what may be done
   * with it, and tools that rewrite it refuse it.
   */
  readonly restricted: boolean;
}

/**
 * PDF content handed to the store: a blob handle, which the store owns from then on and releases
 * when no version uses it any more, or bytes, which it puts into a blob of its own.
 */
export type DocumentContent = BlobHandle | Bytes | Blob;

export interface PasswordRequest {
  /** Stays the same across wrong attempts at one file. */
  readonly key: number;
  readonly bytes: BlobHandle;
  readonly name: string;
  readonly wrong: boolean;
}

export interface StoreState {
  readonly records: readonly DocumentRecord[];
  readonly activeId: string | null;
  readonly passwordRequest: PasswordRequest | null;
  readonly confirmCloseId: string | null;
  readonly error: string | null;
  /** The last failed save, with the document it was for. */
  readonly saveFailure: { readonly id: string; readonly message: string } | null;
  readonly quitPromptOpen: boolean;
  /** The recent files as listed: the first 12. */
  readonly recents: readonly RecentFile[];
}

const INITIAL_STATE: StoreState = {
  records: [],
  activeId: null,
  passwordRequest: null,
  confirmCloseId: null,
  error: null,
  saveFailure: null,
  quitPromptOpen: false,
  recents: [],
};

// Tab ids are never reused while the application runs, whichever store issued them.
let tabCounter = 0;

/** The name the save dialog proposes: the document's name with one ".pdf" at the end. */
export function proposedSaveName(name: string): string {
  return `${name.replace(/\.pdf$/i, '')}.pdf`;
}

/** The dropped path a drop opens: the first that ends in ".pdf", in any case. */
export function firstPdfPath(paths: readonly string[]): string | undefined {
  return paths.find((path) => path.toLowerCase().endsWith('.pdf'));
}

function isBlobHandle(content: DocumentContent): content is BlobHandle {
  return typeof (content as { id?: unknown }).id === 'number';
}

async function putContent(content: Bytes | Blob): Promise<BlobHandle> {
  return putBlob(content instanceof Blob ? await content.arrayBuffer() : content);
}

/** Whether the bytes carry the dynamic-XFA marker; the host scans them. False if it cannot say. */
async function detectXfa(pdf: BlobHandle): Promise<boolean> {
  try {
    return (await invokeEngine<boolean>('pdf_is_xfa', { id: pdf.id })) === true;
  } catch (error) {
    logFailure(error);
    return false;
  }
}

/**
 * Whether bytes that opened without a password carry an /Encrypt entry: the strict page count
 * refuses exactly those. False if it cannot say.
 */
async function detectRestricted(pdf: BlobHandle): Promise<boolean> {
  try {
    await invokeEngine<number>('pdf_count_pages', { id: pdf.id });
    return false;
  } catch (error) {
    if (error instanceof EngineError && error.kind === 'encrypted') return true;
    logFailure(error);
    return false;
  }
}

export class DocumentStore {
  private state: StoreState = INITIAL_STATE;
  private readonly listeners = new Set<() => void>();
  private revision = 0;
  private requestKeys = 0;
  private live = true;
  private readonly blobs = new BlobLedger((id) => {
    if (this.state.passwordRequest?.bytes.id === id) return true;
    const same = (handle: BlobHandle) => handle.id === id;
    return this.state.records.some(
      (record) => same(record.bytes) || record.past.some(same) || record.future.some(same),
    );
  });

  readonly subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  readonly getState = (): StoreState => this.state;

  private set(patch: Partial<StoreState>): void {
    this.state = { ...this.state, ...patch };
    for (const listener of [...this.listeners]) listener();
  }

  private find(id: string | null): DocumentRecord | undefined {
    return this.state.records.find((record) => record.id === id);
  }

  private putRecord(record: DocumentRecord): void {
    this.set({ records: this.state.records.map((r) => (r.id === record.id ? record : r)) });
  }

  readonly dirtyCount = (): number => this.state.records.filter((record) => record.dirty).length;

  // ---- Life of the store ----

  /** Starts (or restarts) the store: loads the recent files. */
  readonly activate = (): void => {
    this.live = true;
    void this.refreshRecents();
  };

  /** Destroys every renderer and releases every blob; results arriving later are discarded. */
  readonly dispose = (): void => {
    this.live = false;
    const { records, passwordRequest } = this.state;
    this.set({
      records: [],
      activeId: null,
      passwordRequest: null,
      confirmCloseId: null,
      saveFailure: null,
      quitPromptOpen: false,
    });
    for (const record of records) void record.renderer.destroy();
    this.blobs.drop([
      ...records.flatMap((record) => [record.bytes, ...record.past, ...record.future]),
      ...(passwordRequest ? [passwordRequest.bytes] : []),
    ]);
  };

  // ---- Opening ----

  // Opens under way count against the limit too: a drop of several files or launches in quick
  // succession would otherwise all pass the check before the first one had its tab.
  private opening = 0;

  /** True (with the sentence in `error`) when no further tab may open. */
  private refuseAtTabLimit(content?: DocumentContent): boolean {
    if (this.state.records.length + this.opening < TAB_LIMIT) return false;
    this.set({ error: TAB_LIMIT_MESSAGE });
    if (content && isBlobHandle(content)) this.blobs.drop([content]);
    return true;
  }

  /** Opens content in memory as a new tab. No recent-files entry is made. */
  readonly openFile = async (content: DocumentContent, name: string): Promise<void> => {
    if (this.refuseAtTabLimit(content)) return;
    this.set({ error: null });
    this.opening += 1;
    try {
      let handle: BlobHandle;
      try {
        handle = isBlobHandle(content) ? content : await putContent(content);
      } catch (error) {
        this.set({ error: userMessage(error, OPEN_FAILED_MESSAGE) });
        return;
      }
      await this.load(handle, name);
    } finally {
      this.opening -= 1;
    }
  };

  /** Reads a file and opens it; records it in the recent files once it was read. */
  readonly openPath = async (path: string): Promise<void> => {
    let handle: BlobHandle;
    try {
      handle = await readPdfBlob(path);
    } catch (error) {
      // A file that has gone opens nothing and says nothing.
      console.warn(error);
      return;
    }
    const name = baseName(path);
    await this.openFile(handle, name);
    try {
      this.showRecents(
        await addRecentFile({ path, name, size: handle.size, openedAt: Date.now() }),
      );
    } catch (error) {
      logFailure(error);
    }
  };

  /** Tries the pending password-protected file again with `password`. */
  readonly submitPassword = async (password: string): Promise<void> => {
    const request = this.state.passwordRequest;
    if (!request || this.refuseAtTabLimit()) return;
    this.set({ error: null });
    this.opening += 1;
    try {
      await this.load(request.bytes, request.name, password, request);
    } finally {
      this.opening -= 1;
    }
  };

  /** Drops the pending password request; nothing opens. */
  readonly cancelPassword = (): void => {
    const request = this.state.passwordRequest;
    if (!request) return;
    this.set({ passwordRequest: null });
    this.blobs.drop([request.bytes]);
  };

  private async load(
    handle: BlobHandle,
    name: string,
    password?: string,
    retryOf?: PasswordRequest,
  ): Promise<void> {
    // A retry whose request was cancelled or replaced meanwhile has nothing left to do.
    const stale = () => !this.live || (retryOf && this.state.passwordRequest?.key !== retryOf.key);
    const dropped = [handle];
    this.blobs.hold(handle);
    try {
      const [renderer, isXfa, restricted] = await Promise.all([
        openDocumentRenderer(handle, RENDER_WIDTH, password),
        detectXfa(handle),
        // A password-protected file is encrypted by definition; its notice covers the tools.
        password === undefined ? detectRestricted(handle) : false,
      ]);
      if (stale()) {
        void renderer.destroy();
        return;
      }
      this.revision += 1;
      const record: DocumentRecord = {
        id: `t${tabCounter++}`,
        name,
        bytes: handle,
        renderer,
        rev: this.revision,
        past: [],
        future: [],
        dirty: false,
        encrypted: password !== undefined,
        password,
        isXfa,
        restricted,
      };
      const pending = this.state.passwordRequest;
      if (pending) dropped.push(pending.bytes);
      this.set({
        records: [...this.state.records, record],
        activeId: record.id,
        passwordRequest: null,
      });
    } catch (error) {
      if (stale()) return;
      if (error instanceof PdfPasswordError) {
        const pending = this.state.passwordRequest;
        const again = pending !== null && pending.bytes.id === handle.id;
        if (pending && !again) dropped.push(pending.bytes);
        const key = again ? pending.key : ++this.requestKeys;
        this.set({ passwordRequest: { key, bytes: handle, name, wrong: error.wrong } });
      } else {
        this.set({ error: userMessage(error, OPEN_FAILED_MESSAGE) });
      }
    } finally {
      this.blobs.unhold(handle);
      this.blobs.drop(dropped);
    }
  }

  // ---- Revisions ----

  /**
   * Installs new bytes as the next revision of the document that is active now, or of `target`:
   * work that ran in the background names the document it was made from, so a tab switch in the
   * meantime cannot hand one document's result to another.
   */
  readonly replace = async (content: DocumentContent, target?: string): Promise<void> => {
    const id = target === undefined ? this.state.activeId : this.find(target) ? target : null;
    if (id === null) {
      if (isBlobHandle(content)) this.blobs.drop([content]);
      return;
    }
    let handle: BlobHandle;
    try {
      handle = isBlobHandle(content) ? content : await putContent(content);
    } catch (error) {
      this.set({ error: userMessage(error, UPDATE_FAILED_MESSAGE) });
      return;
    }
    await this.installRevision(id, handle, pushStep);
  };

  readonly undo = async (): Promise<void> => {
    const record = this.find(this.state.activeId);
    const entry = record?.past.at(-1);
    if (!record || !entry) return;
    // Void when another step took this version first.
    await this.installRevision(record.id, entry, undoStep(entry));
  };

  readonly redo = async (): Promise<void> => {
    const record = this.find(this.state.activeId);
    const entry = record?.future.at(-1);
    if (!record || !entry) return;
    await this.installRevision(record.id, entry, redoStep(entry));
  };

  /**
   * Opens a renderer on `handle`; if that works and the record `id` still exists, the bytes become
   * its new revision with the history `step` gives. The record is looked up only at the end.
   */
  private async installRevision(id: string, handle: BlobHandle, step: HistoryStep): Promise<void> {
    const dropped = [handle];
    this.blobs.hold(handle);
    try {
      const [renderer, isXfa, restricted] = await Promise.all([
        openDocumentRenderer(handle, RENDER_WIDTH),
        detectXfa(handle),
        detectRestricted(handle),
      ]);
      const record = this.live ? this.find(id) : undefined;
      const history =
        record && step({ past: record.past, current: record.bytes, future: record.future });
      if (!record || !history) {
        void renderer.destroy();
        return;
      }
      void record.renderer.destroy();
      this.revision += 1;
      dropped.push(...history.dropped);
      this.putRecord({
        ...record,
        bytes: handle,
        renderer,
        rev: this.revision,
        past: history.past,
        future: history.future,
        dirty: true,
        isXfa,
        restricted: !record.encrypted && restricted,
      });
    } catch (error) {
      if (this.live) this.set({ error: userMessage(error, UPDATE_FAILED_MESSAGE) });
    } finally {
      this.blobs.unhold(handle);
      this.blobs.drop(dropped);
    }
  }

  // ---- Tabs ----

  readonly switchTab = (id: string): void => {
    if (id !== this.state.activeId && this.find(id)) this.set({ activeId: id });
  };

  readonly goHome = (): void => {
    if (this.state.activeId !== null) this.set({ activeId: null });
  };

  /** Closes the tab, or makes it active and asks first when it has unsaved changes. */
  readonly closeTab = (id: string): void => {
    const record = this.find(id);
    if (!record) return;
    if (record.dirty) this.set({ activeId: id, confirmCloseId: id });
    else this.closeNow(record);
  };

  readonly close = (): void => {
    if (this.state.activeId !== null) this.closeTab(this.state.activeId);
  };

  readonly confirmClose = (): void => {
    const record = this.find(this.state.confirmCloseId);
    this.set({ confirmCloseId: null });
    if (record) this.closeNow(record);
  };

  readonly cancelClose = (): void => {
    if (this.state.confirmCloseId !== null) this.set({ confirmCloseId: null });
  };

  private closeNow(record: DocumentRecord): void {
    const { activeId, saveFailure } = this.state;
    const records = this.state.records.filter((r) => r !== record);
    this.set({
      records,
      activeId: activeId === record.id ? (records.at(-1)?.id ?? null) : activeId,
      saveFailure: saveFailure?.id === record.id ? null : saveFailure,
    });
    void record.renderer.destroy();
    this.blobs.drop([record.bytes, ...record.past, ...record.future]);
  }

  // ---- Saving ----

  /**
   * Saves the active document where the user chooses. Resolves with the path, or null when there
   * is nothing to save, the dialog was cancelled or the write failed (the sentence is then kept
   * in `saveFailure`).
   */
  readonly save = async (): Promise<string | null> => {
    const record = this.find(this.state.activeId);
    if (!record) return null;
    if (this.state.saveFailure) this.set({ saveFailure: null });
    const saved = record.bytes;
    this.blobs.hold(saved);
    try {
      const path = await saveBlobHandleAs(saved, proposedSaveName(record.name));
      if (path === null) return null;
      // Bytes installed while the dialog was open are not the ones written.
      const current = this.find(record.id);
      if (current && current.bytes.id === saved.id) this.putRecord({ ...current, dirty: false });
      return path;
    } catch (error) {
      if (this.live) {
        this.set({
          saveFailure: { id: record.id, message: userMessage(error, SAVE_FAILED_MESSAGE) },
        });
      }
      return null;
    } finally {
      this.blobs.unhold(saved);
      this.blobs.drop([saved]);
    }
  };

  /** Shows a failure of work on the open document (printing) where open failures are shown. */
  readonly reportError = (sentence: string): void => {
    this.set({ error: sentence });
  };

  /** Hides the last open or update failure where it is shown. */
  readonly dismissError = (): void => {
    if (this.state.error !== null) this.set({ error: null });
  };

  readonly dismissSaveError = (): void => {
    if (this.state.saveFailure) this.set({ saveFailure: null });
  };

  // ---- File intake ----

  /** The native open dialog for one PDF; opens the chosen path and resolves with it. */
  readonly showOpenDialog = async (): Promise<string | null> => {
    let path: string | null;
    try {
      path = await pickPdfPath();
    } catch (error) {
      logFailure(error);
      return null;
    }
    if (path !== null) await this.openPath(path);
    return path;
  };

  /** Opens the first PDF among dropped paths and resolves with it; the others are ignored. */
  readonly openDroppedPaths = async (paths: readonly string[]): Promise<string | null> => {
    const path = firstPdfPath(paths);
    if (path === undefined) return null;
    await this.openPath(path);
    return path;
  };

  /** Opens the file the application was launched with, if any. */
  readonly openLaunchFile = async (): Promise<void> => {
    let path: string | null;
    try {
      path = await getStartupFile();
    } catch (error) {
      logFailure(error);
      return;
    }
    if (path) await this.openPath(path);
  };

  // ---- Quitting ----

  /** The host's close request: refused, with the quit dialog, while documents are unsaved. */
  readonly guardClose = (event: CloseRequestEvent): void => {
    if (this.dirtyCount() === 0) return;
    event.preventDefault();
    this.set({ quitPromptOpen: true });
  };

  readonly keepWorking = (): void => {
    if (this.state.quitPromptOpen) this.set({ quitPromptOpen: false });
  };

  readonly quitAnyway = (): void => {
    destroyWindow().catch(logFailure);
  };

  // ---- Recent files ----

  private showRecents(list: readonly RecentFile[]): void {
    if (this.live) this.set({ recents: list.slice(0, RECENTS_LIMIT) });
  }

  private async refreshRecents(): Promise<void> {
    try {
      this.showRecents(await listRecentFiles());
    } catch (error) {
      logFailure(error);
    }
  }

  /** Flips a recent file's star; resolves with the whole new list (unchanged if it failed). */
  readonly toggleStar = async (path: string): Promise<RecentFile[]> => {
    try {
      const list = await toggleRecentStar(path);
      this.showRecents(list);
      return list;
    } catch (error) {
      logFailure(error);
      return [...this.state.recents];
    }
  };

  /** Keeps only the starred recent files; resolves with them. */
  readonly clearRecents = async (): Promise<RecentFile[]> => {
    try {
      const list = await clearRecentFiles();
      this.showRecents(list);
      return list;
    } catch (error) {
      logFailure(error);
      return [...this.state.recents];
    }
  };
}
