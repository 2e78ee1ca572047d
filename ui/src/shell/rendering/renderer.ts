import type { BlobHandle } from '../../bridge/blobs';
import { EngineError, invokeEngine, invokeEngineBlob } from '../../bridge/engine';
import { decodedBytes, ImageBudget, type BudgetedImage } from './imageBudget';
import { cancelledError, RENDER_PRIORITY, RenderQueue, type RenderRequest } from './renderQueue';
import type { DocumentNavigation, PageLink, PageMetrics, PageText } from './types';
import { logFailure } from '../../bridge/ipc';

let engineReady: Promise<void> | undefined;

/** Pages whose text and links are kept for a view that comes back to them. */
export const PAGES_KEPT = 32;

/** Width in pixels the text layer's positions are read at; the layer scales them to the page. */
export const TEXT_LAYER_WIDTH = 1000;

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
  /**
   * A blob: URL of the page as PNG. Without a signal the URL stays valid until destroy(). With
   * one, it stays valid until the signal aborts: a render still waiting is then dropped (the
   * promise rejects as cancelled), and a finished image may be let go to keep within the image
   * budget, so a view that wants it again asks again.
   */
  render(pageIndex: number, width?: number, request?: RenderRequest): Promise<string>;
  /** The page's links, asked of the host once per page and revision. */
  links?(pageIndex: number): Promise<PageLink[]>;
  /** The page's positioned text at `TEXT_LAYER_WIDTH`, asked of the host once per page and revision. */
  text?(pageIndex: number): Promise<PageText>;
  /** The outline and page labels, asked of the host once per revision. */
  navigation?(): Promise<DocumentNavigation>;
  /** Frees the host's renderer and every URL handed out; later renders reject. Never rejects. */
  destroy(): Promise<void>;
}

/** Where every renderer's page images wait for the host and count against the memory budget. */
export interface RenderServices {
  queue: RenderQueue;
  budget: ImageBudget;
}

const sharedServices: RenderServices = { queue: new RenderQueue(), budget: new ImageBudget() };

/** Consecutive pages of one size, as the host sends them: a book is a handful of runs. */
export type PageSizeRun = { pages: number } & PageMetrics;

interface OpenReply {
  handle: number;
  sizes: PageSizeRun[];
}

/** One entry per page; the pages of a run share one object, which nobody changes. */
export function pagesFromRuns(runs: readonly PageSizeRun[]): PageMetrics[] {
  const pages: PageMetrics[] = [];
  for (const { pages: count, wPx, hPx, wPt, hPt } of runs) {
    const size: PageMetrics = Object.freeze({ wPx, hPx, wPt, hPt });
    for (let i = 0; i < count; i += 1) pages.push(size);
  }
  return pages;
}

export async function openDocumentRenderer(
  pdf: BlobHandle,
  baseWidth = 800,
  password?: string,
  services: RenderServices = sharedServices,
): Promise<DocumentRenderer> {
  const args: Record<string, unknown> = { id: pdf.id, baseWidth };
  if (password !== undefined) args.password = password;
  let reply: OpenReply;
  try {
    reply = await invokeEngine<OpenReply>('renderer_open', args);
  } catch (reason) {
    throw toRenderError(reason);
  }
  return new HostDocumentRenderer(reply.handle, pagesFromRuns(reply.sizes), baseWidth, services);
}

function destroyedError(): EngineError {
  return cancelledError('renderer destroyed');
}

/**
 * The level the host's engine queue takes: the most urgent of the image's holders, or the first
 * request's own when nobody holds it by a signal.
 */
function hostPriority(priority: number, first: RenderRequest): number {
  return Number.isFinite(priority) ? priority : priorityOf(first);
}

function priorityOf(request: RenderRequest): number {
  const { priority = RENDER_PRIORITY.visible } = request;
  return typeof priority === 'function' ? priority() : priority;
}

/** One page at one width: its render while it is under way, then its URL. */
class PageImage implements BudgetedImage {
  holders = 0;
  url: string | null = null;
  readonly requests = new Set<RenderRequest>();

  constructor(
    readonly key: string,
    readonly bytes: number,
    readonly evict: () => void,
  ) {}

  /** The most urgent of the requests still waiting for it. */
  priority(): number {
    let best = Infinity;
    for (const request of this.requests) best = Math.min(best, priorityOf(request));
    return best;
  }

  /** The best rank among the requests still waiting for it. */
  rank(): number {
    let best = Infinity;
    for (const request of this.requests) best = Math.min(best, request.rank?.() ?? 0);
    return Number.isFinite(best) ? best : 0;
  }
}

interface CacheEntry {
  image: PageImage;
  promise: Promise<string>;
  /** Drops the render while it still waits in the queue. */
  abandon: AbortController;
  /** The host's name for the render once it has gone out, by which it can be stopped there. */
  ticket: string | null;
}

let tickets = 0;

class HostDocumentRenderer implements DocumentRenderer {
  // Pending and finished renders alike, so concurrent requests for one page share a host render.
  private readonly images = new Map<string, CacheEntry>();
  private readonly pageLinks = new Map<number, Promise<PageLink[]>>();
  private readonly pageTexts = new Map<number, Promise<PageText>>();
  private navigationReply: Promise<DocumentNavigation> | null = null;
  private destroyed = false;

  constructor(
    private readonly handle: number,
    readonly meta: PageMetrics[],
    private readonly baseWidth: number,
    private readonly services: RenderServices,
  ) {}

  render(pageIndex: number, width = this.baseWidth, request: RenderRequest = {}): Promise<string> {
    if (this.destroyed) return Promise.reject(destroyedError());
    if (request.signal?.aborted) return Promise.reject(cancelledError());
    // The host draws whole pixels; rounding here keeps near-equal widths on one cache entry.
    const pixels = Math.round(width);
    const key = `${pageIndex}@${pixels}`;
    const entry = this.images.get(key) ?? this.startRender(key, pageIndex, pixels, request);
    this.hold(entry.image, request);
    return entry.promise;
  }

  links(pageIndex: number): Promise<PageLink[]> {
    return this.perPage(this.pageLinks, pageIndex, () =>
      invokeEngine<PageLink[]>('renderer_links', { handle: this.handle, page: pageIndex }),
    );
  }

  text(pageIndex: number): Promise<PageText> {
    return this.perPage(this.pageTexts, pageIndex, () =>
      invokeEngine<PageText>('renderer_text', {
        handle: this.handle,
        page: pageIndex,
        width: TEXT_LAYER_WIDTH,
      }),
    );
  }

  /**
   * One host call per page, shared by everyone who asks; a failure is not kept. Only the pages
   * asked for last are kept: reading a long document through must not hold every page's text.
   */
  private perPage<T>(cache: Map<number, Promise<T>>, page: number, ask: () => Promise<T>) {
    if (this.destroyed) return Promise.reject(destroyedError());
    let reply = cache.get(page);
    if (reply) {
      // Most recently asked for last, so the oldest is first to go.
      cache.delete(page);
    } else {
      const asked = ask();
      asked.catch(() => {
        if (cache.get(page) === asked) cache.delete(page);
      });
      reply = asked;
    }
    cache.set(page, reply);
    for (const oldest of cache.keys()) {
      if (cache.size <= PAGES_KEPT) break;
      cache.delete(oldest);
    }
    return reply;
  }

  navigation(): Promise<DocumentNavigation> {
    if (this.destroyed) return Promise.reject(destroyedError());
    if (!this.navigationReply) {
      const reply = invokeEngine<DocumentNavigation>('renderer_navigation', {
        handle: this.handle,
      });
      reply.catch(() => {
        if (this.navigationReply === reply) this.navigationReply = null;
      });
      this.navigationReply = reply;
    }
    return this.navigationReply;
  }

  private startRender(key: string, page: number, width: number, first: RenderRequest): CacheEntry {
    const metrics = this.meta[page];
    const height = metrics ? (width * metrics.hPt) / (metrics.wPt || 1) : width;
    const image = new PageImage(key, decodedBytes(width, height), () => this.forget(image));
    // Whoever asks first sets how long the job settles; the holders' own signals decide whether
    // it is still wanted.
    const abandon = new AbortController();
    const entry: CacheEntry = { image, promise: Promise.resolve(''), abandon, ticket: null };
    const send = () => {
      tickets += 1;
      entry.ticket = `render-${this.handle}-${tickets}`;
      return this.renderFromHost(page, width, hostPriority(image.priority(), first), entry.ticket);
    };
    entry.promise = this.services.queue
      .run(this, send, {
        priority: () => image.priority(),
        rank: () => image.rank(),
        settleMs: first.settleMs,
        signal: abandon.signal,
      })
      .then(
        (url) => {
          if (this.images.get(key)?.image !== image) {
            // Finished in the host before the stop reached it; nobody is waiting for it.
            URL.revokeObjectURL(url);
            throw cancelledError();
          }
          image.url = url;
          image.requests.clear();
          this.services.budget.add(image);
          return url;
        },
        (reason: unknown) => {
          // A failed render is not remembered, so asking again retries it.
          if (this.images.get(key)?.image === image) this.images.delete(key);
          throw reason;
        },
      );
    this.images.set(key, entry);
    return entry;
  }

  /** Counts the request as a holder of the image until its signal aborts; forever without one. */
  private hold(image: PageImage, request: RenderRequest): void {
    image.holders += 1;
    if (image.url === null) image.requests.add(request);
    const { signal } = request;
    if (!signal) return;
    signal.addEventListener(
      'abort',
      () => {
        image.holders -= 1;
        image.requests.delete(request);
        if (image.url !== null) {
          this.services.budget.released(image);
        } else if (image.holders === 0) {
          this.abandon(image);
        }
      },
      { once: true },
    );
  }

  /**
   * Nobody waits for the image any more: drop its render if it has not gone out yet, or stop it
   * in the host, where it then ends as cancelled and frees its engine worker early.
   */
  private abandon(image: PageImage): void {
    const entry = this.images.get(image.key);
    if (entry?.image !== image) return;
    // A view that comes back asks afresh rather than join a render on its way out.
    this.images.delete(image.key);
    entry.abandon.abort();
    if (entry.ticket !== null) {
      invokeEngine('engine_cancel', { tickets: [entry.ticket] }).catch(logFailure);
    }
  }

  /** The budget let the image go: its URL dies, and the next request renders it again. */
  private forget(image: PageImage): void {
    if (this.images.get(image.key)?.image === image) this.images.delete(image.key);
    if (image.url !== null) URL.revokeObjectURL(image.url);
    image.url = null;
  }

  private async renderFromHost(
    page: number,
    width: number,
    priority: number,
    ticket: string,
  ): Promise<string> {
    if (this.destroyed) throw destroyedError();
    let png: Blob;
    try {
      // The host's engine queue takes the same levels, so another tab's find cannot hold a
      // page the reader is looking at.
      png = await invokeEngineBlob('renderer_render', {
        handle: this.handle,
        page,
        width,
        priority,
        ticket,
      });
    } catch (reason) {
      throw this.destroyed ? destroyedError() : toRenderError(reason);
    }
    if (this.destroyed) throw destroyedError();
    return URL.createObjectURL(png);
  }

  async destroy(): Promise<void> {
    if (this.destroyed) return;
    this.destroyed = true;
    this.services.queue.dropOwner(this, destroyedError());
    for (const { image } of this.images.values()) {
      this.services.budget.remove(image);
      if (image.url !== null) URL.revokeObjectURL(image.url);
      image.url = null;
    }
    this.images.clear();
    this.pageLinks.clear();
    this.pageTexts.clear();
    this.navigationReply = null;
    try {
      await invokeEngine<null>('renderer_destroy', { handle: this.handle });
    } catch (error) {
      // Nothing on the page depends on it any more; a host that already dropped it is fine.
      logFailure(error);
    }
  }
}
