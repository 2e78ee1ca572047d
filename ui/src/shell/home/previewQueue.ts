// First-page pictures of recent files. Rendering competes with everything else the engine does, so
// files are done strictly one after another, and each path is done at most once per run: a file
// that could not be previewed keeps its generic icon instead of being retried on every visit.
import { readPdfBlob, releaseBlob, type BlobHandle } from '../../bridge';
import { renderFirstPagePreview, type FirstPagePreview } from '../rendering';
import { logFailure } from '../../bridge/ipc';

export const PREVIEW_WIDTH = 300;
export const PREVIEW_TIME_LIMIT_MS = 4000;

/** A path's preview: a data: URL, or null when none could be made. */
export type PreviewResult = string | null;

export interface PreviewSource {
  readPdf(path: string): Promise<BlobHandle>;
  renderFirstPage(
    pdf: BlobHandle,
    width: number,
    timeLimitMs: number,
  ): Promise<FirstPagePreview | null>;
  release(pdf: BlobHandle): Promise<void>;
}

export interface PreviewQueue {
  /** The remembered preview, or undefined while the path has none yet. */
  peek(path: string): PreviewResult | undefined;
  /** Queues the path unless it is done or already waiting; resolves with its preview. */
  request(path: string): Promise<PreviewResult>;
  /** Called whenever a preview is remembered; returns the unsubscribe function. */
  subscribe(listener: () => void): () => void;
}

const hostSource: PreviewSource = {
  readPdf: readPdfBlob,
  renderFirstPage: renderFirstPagePreview,
  release: releaseBlob,
};

export function createPreviewQueue(source: PreviewSource = hostSource): PreviewQueue {
  const done = new Map<string, PreviewResult>();
  const waiting = new Map<string, Promise<PreviewResult>>();
  const listeners = new Set<() => void>();
  let tail: Promise<unknown> = Promise.resolve();

  async function make(path: string): Promise<PreviewResult> {
    let pdf: BlobHandle;
    try {
      pdf = await source.readPdf(path);
    } catch {
      // Moved, deleted or unreadable: the row stays, with the generic icon.
      return null;
    }
    try {
      const preview = await source.renderFirstPage(pdf, PREVIEW_WIDTH, PREVIEW_TIME_LIMIT_MS);
      return preview?.dataUrl ?? null;
    } catch {
      return null;
    } finally {
      source.release(pdf).catch(logFailure);
    }
  }

  function request(path: string): Promise<PreviewResult> {
    if (done.has(path)) return Promise.resolve(done.get(path) ?? null);
    const pending = waiting.get(path);
    if (pending) return pending;
    const run = tail.then(() => make(path));
    tail = run;
    const settled = run.then((result) => {
      done.set(path, result);
      waiting.delete(path);
      for (const listener of [...listeners]) listener();
      return result;
    });
    waiting.set(path, settled);
    return settled;
  }

  return {
    peek: (path) => done.get(path),
    request,
    subscribe(listener) {
      listeners.add(listener);
      return () => {
        listeners.delete(listener);
      };
    },
  };
}

/** The one queue of this run, so previews survive leaving and re-entering the home screen. */
export const previewQueue = createPreviewQueue();
