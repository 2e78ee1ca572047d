import type { BlobHandle } from '../../bridge/blobs';
import { EngineError, invokeEngine, invokeEngineBytes } from '../../bridge/engine';
import type { PageMetrics } from './types';

let engineReady: Promise<void> | undefined;

/** The engine runs in the host, so it is ready at once; callers still share one promise. */
export function loadRenderingEngine(): Promise<void> {
  engineReady ??= Promise.resolve();
  return engineReady;
}

export class PdfPasswordError extends Error {
  readonly wrong: boolean;

  constructor(wrong: boolean, options?: ErrorOptions) {
    super(wrong ? 'Incorrect password.' : 'This PDF is password-protected.', options);
    this.name = 'PdfPasswordError';
    this.wrong = wrong;
  }
}

/** Errors of opening or drawing a document, in the terms the viewer reacts to. */
function toRenderError(reason: unknown): unknown {
  if (!(reason instanceof EngineError)) return reason;
  switch (reason.kind) {
    case 'password-needed':
      return new PdfPasswordError(false, { cause: reason });
    case 'password-wrong':
      return new PdfPasswordError(true, { cause: reason });
    case 'timeout':
      return new Error('pdf render timed out', { cause: reason });
    default:
      return reason;
  }
}

export interface DocumentRenderer {
  readonly meta: PageMetrics[];
  /** A blob: URL of the page as PNG; it stays valid until destroy(). */
  render(pageIndex: number, width?: number): Promise<string>;
  /** Frees the host's renderer and every URL handed out; later renders reject. Never rejects. */
  destroy(): Promise<void>;
}

interface OpenReply {
  handle: number;
  meta: PageMetrics[];
}

export async function openDocumentRenderer(
  pdf: BlobHandle,
  baseWidth = 800,
  password?: string,
): Promise<DocumentRenderer> {
  const args: Record<string, unknown> = { id: pdf.id, baseWidth };
  if (password !== undefined) args.password = password;
  let reply: OpenReply;
  try {
    reply = await invokeEngine<OpenReply>('renderer_open', args);
  } catch (reason) {
    throw toRenderError(reason);
  }
  return new HostDocumentRenderer(reply.handle, reply.meta, baseWidth);
}

function destroyedError(): EngineError {
  return new EngineError('cancelled', 'renderer destroyed');
}

class HostDocumentRenderer implements DocumentRenderer {
  // Pending and finished renders alike, so concurrent requests for one page share a host render.
  private readonly renders = new Map<string, Promise<string>>();
  private readonly urls = new Set<string>();
  private destroyed = false;

  constructor(
    private readonly handle: number,
    readonly meta: PageMetrics[],
    private readonly baseWidth: number,
  ) {}

  render(pageIndex: number, width = this.baseWidth): Promise<string> {
    if (this.destroyed) return Promise.reject(destroyedError());
    // The host draws whole pixels; rounding here keeps near-equal widths on one cache entry.
    const pixels = Math.round(width);
    const key = `${pageIndex}@${pixels}`;
    const cached = this.renders.get(key);
    if (cached) return cached;
    const pending = this.renderFromHost(pageIndex, pixels);
    this.renders.set(key, pending);
    // A failed render is not remembered, so asking again retries it.
    pending.catch(() => {
      if (this.renders.get(key) === pending) this.renders.delete(key);
    });
    return pending;
  }

  private async renderFromHost(page: number, width: number): Promise<string> {
    let png: ArrayBuffer;
    try {
      png = await invokeEngineBytes('renderer_render', { handle: this.handle, page, width });
    } catch (reason) {
      throw this.destroyed ? destroyedError() : toRenderError(reason);
    }
    if (this.destroyed) throw destroyedError();
    const url = URL.createObjectURL(new Blob([png], { type: 'image/png' }));
    this.urls.add(url);
    return url;
  }

  async destroy(): Promise<void> {
    if (this.destroyed) return;
    this.destroyed = true;
    this.renders.clear();
    for (const url of this.urls) URL.revokeObjectURL(url);
    this.urls.clear();
    try {
      await invokeEngine<null>('renderer_destroy', { handle: this.handle });
    } catch (error) {
      // Nothing on the page depends on it any more; a host that already dropped it is fine.
      console.error(error);
    }
  }
}
