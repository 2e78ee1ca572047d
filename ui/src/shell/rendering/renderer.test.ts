import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { EngineError } from '../../bridge/engine';
import { invoke, invokeBlob } from '../../bridge/ipc';
import { invokeRefusal } from '../../bridge/testing';
import { ImageBudget } from './imageBudget';
import {
  loadRenderingEngine,
  openDocumentRenderer,
  PAGES_KEPT,
  PdfPasswordError,
} from './renderer';
import { RenderQueue } from './renderQueue';
import type { PageMetrics } from './types';

vi.mock('../../bridge/ipc', async (importOriginal) => ({
  ...(await importOriginal<typeof import('../../bridge/ipc')>()),
  invoke: vi.fn(),
  invokeBlob: vi.fn(),
}));

const pdf = { id: 5, size: 1000 };
const HANDLE = 42;
const letter = { wPx: 800, hPx: 1036, wPt: 612, hPt: 792 };
const landscape = { wPx: 800, hPx: 566, wPt: 842, hPt: 595 };
// The host sends consecutive pages of one size as a run.
const sizes = [
  { pages: 1, ...letter },
  { pages: 2, ...landscape },
  { pages: 1, ...letter },
];
const meta: PageMetrics[] = [letter, landscape, landscape, letter];

// Distinct bytes per request, so a URL can be traced back to the render that made it.
const bytesFor = (page: number, width: number) =>
  new Uint8Array([137, page, width >> 8, width & 255]);
const pngFor = (page: number, width: number) =>
  new Blob([bytesFor(page, width)], { type: 'image/png' });

let blobsByUrl: Map<string, Blob>;
let revoked: string[];
const realCreate = URL.createObjectURL;
const realRevoke = URL.revokeObjectURL;

beforeEach(() => {
  blobsByUrl = new Map();
  revoked = [];
  URL.createObjectURL = (blob: Blob | MediaSource) => {
    const url = `blob:test/${blobsByUrl.size + 1}`;
    blobsByUrl.set(url, blob as Blob);
    return url;
  };
  URL.revokeObjectURL = (url: string) => void revoked.push(url);
  vi.mocked(invoke).mockImplementation(async (cmd) => {
    if (cmd === 'renderer_open') return { handle: HANDLE, sizes };
    if (cmd === 'renderer_destroy') return null;
    throw new Error(`unexpected command ${cmd}`);
  });
  vi.mocked(invokeBlob).mockImplementation(async (cmd, args) => {
    if (cmd !== 'renderer_render') throw new Error(`unexpected command ${cmd}`);
    const { handle, page, width } = args as { handle: number; page: number; width: number };
    if (handle !== HANDLE) throw invokeRefusal('unknown renderer', 'invalid-argument');
    return pngFor(page, width);
  });
});

afterEach(() => {
  URL.createObjectURL = realCreate;
  URL.revokeObjectURL = realRevoke;
});

const renderCalls = () => vi.mocked(invokeBlob).mock.calls.map(([, args]) => args);

function deferred<T>() {
  let resolve!: (value: T) => void;
  const promise = new Promise<T>((r) => (resolve = r));
  return { promise, resolve };
}

describe('loadRenderingEngine', () => {
  it('is ready at once and hands every caller the same promise', async () => {
    const first = loadRenderingEngine();
    expect(loadRenderingEngine()).toBe(first);
    await expect(first).resolves.toBeUndefined();
  });
});

describe('openDocumentRenderer', () => {
  it.each<{ width?: number; password?: string; args: Record<string, unknown> }>([
    { args: { id: 5, baseWidth: 800 } },
    { width: 1000, args: { id: 5, baseWidth: 1000 } },
    { width: 600, password: 'secret', args: { id: 5, baseWidth: 600, password: 'secret' } },
    { password: '', args: { id: 5, baseWidth: 800, password: '' } },
  ])('opens with $args', async ({ width, password, args }) => {
    const renderer = await openDocumentRenderer(pdf, width, password);
    expect(invoke).toHaveBeenCalledExactlyOnceWith('renderer_open', args);
    expect(renderer.meta).toEqual(meta);
  });

  it.each([
    ['password-needed', false, 'This PDF is password-protected.'],
    ['password-wrong', true, 'Incorrect password.'],
  ])('turns %s into a PdfPasswordError', async (kind, wrong, message) => {
    vi.mocked(invoke).mockRejectedValue(invokeRefusal('FPDF_ERR_PASSWORD', kind));
    const error = await openDocumentRenderer(pdf).catch((e: unknown) => e);
    expect(error).toBeInstanceOf(PdfPasswordError);
    expect(error).toMatchObject({ name: 'PdfPasswordError', wrong, message });
  });

  it('passes other engine failures and untagged failures through', async () => {
    vi.mocked(invoke).mockRejectedValueOnce(invokeRefusal('no header', 'parse'));
    const parse = await openDocumentRenderer(pdf).catch((e: unknown) => e);
    expect(parse).toBeInstanceOf(EngineError);
    expect(parse).toMatchObject({ kind: 'parse', message: 'no header' });

    const offline = new Error('The desktop host is not available.');
    vi.mocked(invoke).mockRejectedValueOnce(offline);
    await expect(openDocumentRenderer(pdf)).rejects.toBe(offline);
  });
});

describe('DocumentRenderer.render', () => {
  it('renders each page and width once and hands out the same URL after that', async () => {
    const renderer = await openDocumentRenderer(pdf, 800);

    const first = await renderer.render(0);
    expect(first).toMatch(/^blob:/);
    expect(await renderer.render(0)).toBe(first);
    expect(await renderer.render(0, 800)).toBe(first);
    expect(renderCalls()).toEqual([
      { handle: HANDLE, page: 0, width: 800, priority: 0, ticket: expect.any(String) },
    ]);

    const wider = await renderer.render(0, 1200);
    const second = await renderer.render(1);
    expect(new Set([first, wider, second]).size).toBe(3);
    expect(renderCalls()).toEqual([
      { handle: HANDLE, page: 0, width: 800, priority: 0, ticket: expect.any(String) },
      { handle: HANDLE, page: 0, width: 1200, priority: 0, ticket: expect.any(String) },
      { handle: HANDLE, page: 1, width: 800, priority: 0, ticket: expect.any(String) },
    ]);

    const blob = blobsByUrl.get(wider);
    expect(blob?.type).toBe('image/png');
    expect(new Uint8Array(await blob!.arrayBuffer())).toEqual(bytesFor(0, 1200));
  });

  it('shares one host render between requests that arrive while it runs', async () => {
    const renderer = await openDocumentRenderer(pdf);
    const [a, b] = await Promise.all([renderer.render(1, 300), renderer.render(1, 300)]);
    expect(a).toBe(b);
    expect(renderCalls()).toHaveLength(1);
  });

  it('reports a timeout in its own words and tries again on the next request', async () => {
    const renderer = await openDocumentRenderer(pdf);
    vi.mocked(invokeBlob).mockRejectedValueOnce(invokeRefusal('page 0 after 30000 ms', 'timeout'));
    const error = await renderer.render(0).catch((e: unknown) => e);
    expect(error).toBeInstanceOf(Error);
    expect(error).not.toBeInstanceOf(EngineError);
    expect((error as Error).message).toBe('pdf render timed out');

    await expect(renderer.render(0)).resolves.toMatch(/^blob:/);
    expect(renderCalls()).toHaveLength(2);
  });

  it('passes other failures through', async () => {
    const renderer = await openDocumentRenderer(pdf);
    vi.mocked(invokeBlob).mockRejectedValueOnce(invokeRefusal('page 7 of 2', 'invalid-argument'));
    await expect(renderer.render(7)).rejects.toMatchObject({
      name: 'EngineError',
      kind: 'invalid-argument',
    });
  });
});

describe('DocumentRenderer.text', () => {
  it('keeps the text of the pages asked for last only, and asks again for the others', async () => {
    vi.mocked(invoke).mockImplementation(async (cmd, args) => {
      if (cmd === 'renderer_open') return { handle: HANDLE, sizes };
      if (cmd === 'renderer_text') return { page: (args as { page: number }).page };
      throw new Error(`unexpected command ${cmd}`);
    });
    const asked = () =>
      vi
        .mocked(invoke)
        .mock.calls.filter(([cmd]) => cmd === 'renderer_text')
        .map(([, args]) => (args as { page: number }).page);
    const renderer = await openDocumentRenderer(pdf);
    // Pages 0 … PAGES_KEPT, with page 0 asked for again halfway: page 1 is then the oldest.
    for (let page = 0; page <= PAGES_KEPT; page += 1) {
      await renderer.text!(page);
      if (page === PAGES_KEPT / 2) await renderer.text!(0);
    }
    expect(asked()).toHaveLength(PAGES_KEPT + 1);
    await expect(renderer.text!(0)).resolves.toEqual({ page: 0 });
    await renderer.text!(1);
    expect(asked().slice(PAGES_KEPT + 1)).toEqual([1]);
  });
});

describe('DocumentRenderer.destroy', () => {
  it('frees the host renderer, revokes every URL and refuses renders from then on', async () => {
    const renderer = await openDocumentRenderer(pdf);
    const urls = [
      await renderer.render(0),
      await renderer.render(0, 400),
      await renderer.render(1),
    ];

    const late = deferred<Blob>();
    vi.mocked(invokeBlob).mockReturnValueOnce(late.promise);
    const inFlight = renderer.render(1, 400).catch((e: unknown) => e);

    await renderer.destroy();
    expect(invoke).toHaveBeenLastCalledWith('renderer_destroy', { handle: HANDLE });
    expect(revoked.sort()).toEqual([...urls].sort());

    // The host still answers the render it started; its picture must not outlive the renderer.
    late.resolve(pngFor(1, 400));
    expect(await inFlight).toMatchObject({ name: 'EngineError', kind: 'cancelled' });
    expect([...blobsByUrl.keys()].every((url) => revoked.includes(url))).toBe(true);

    await expect(renderer.render(0)).rejects.toMatchObject({ kind: 'cancelled' });
    expect(renderCalls()).toHaveLength(4);

    await renderer.destroy();
    expect(vi.mocked(invoke).mock.calls.filter(([cmd]) => cmd === 'renderer_destroy')).toHaveLength(
      1,
    );
  });

  it('rejects a render the host cancels because of the destroy', async () => {
    const renderer = await openDocumentRenderer(pdf);
    const late = deferred<never>();
    vi.mocked(invokeBlob).mockReturnValueOnce(
      late.promise.then(() => {
        throw invokeRefusal('renderer closed', 'cancelled');
      }),
    );
    const inFlight = renderer.render(0).catch((e: unknown) => e);
    await renderer.destroy();
    late.resolve(undefined as never);
    expect(await inFlight).toMatchObject({ name: 'EngineError', kind: 'cancelled' });
  });

  it('still cleans up on the page when the host cannot destroy its side', async () => {
    const logged = vi.spyOn(console, 'error').mockImplementation(() => {});
    const renderer = await openDocumentRenderer(pdf);
    const url = await renderer.render(0);
    vi.mocked(invoke).mockRejectedValueOnce(invokeRefusal('unknown renderer', 'invalid-argument'));
    await expect(renderer.destroy()).resolves.toBeUndefined();
    expect(revoked).toEqual([url]);
    expect(logged).toHaveBeenCalled();
    await expect(renderer.render(0)).rejects.toMatchObject({ kind: 'cancelled' });
  });
});

describe('DocumentRenderer under the queue and the image budget', () => {
  // Page 0 at 100, 101 and 102 px wide and page 1 at 100 px decode to 51,600 + 52,924 + 53,856
  // + 28,400 bytes: the first three fit the budget, all four do not.
  const services = () => ({ queue: new RenderQueue(1), budget: new ImageBudget(160_000) });

  it('lets go of images no view holds once over budget, and draws them again on return', async () => {
    const renderer = await openDocumentRenderer(pdf, 100, undefined, services());
    const views = [0, 1, 2].map(() => new AbortController());
    const urls = [];
    for (const [index, view] of views.entries()) {
      // Page 0 three times at different widths: each is an image of its own.
      urls.push(await renderer.render(0, 100 + index, { signal: view.signal }));
    }
    expect(revoked).toEqual([]);
    views[0]?.abort();
    views[1]?.abort();
    // Two released images fit; a third one's arrival pushes the oldest out.
    const kept = new AbortController();
    await renderer.render(1, 100, { signal: kept.signal });
    expect(revoked).toEqual([urls[0]]);

    const again = await renderer.render(0, 100);
    expect(again).not.toBe(urls[0]);
    expect(renderCalls().filter((call) => call?.page === 0 && call.width === 100)).toHaveLength(2);
    // Held by a view (or by a caller without a signal), an image stays whatever the budget.
    expect(revoked).not.toContain(urls[2]);
    expect(revoked).not.toContain(again);
  });

  it('never asks the host for a page whose views all left while it waited', async () => {
    const renderer = await openDocumentRenderer(pdf, 100, undefined, services());
    const busy = deferred<Blob>();
    vi.mocked(invokeBlob).mockReturnValueOnce(busy.promise);
    const first = renderer.render(0);
    const [left, stays] = [new AbortController(), new AbortController()];
    const passed = renderer.render(1, 100, { signal: left.signal }).catch((e: unknown) => e);
    const shared = renderer.render(1, 100, { signal: stays.signal });
    const gone = renderer.render(1, 200, { signal: left.signal }).catch((e: unknown) => e);
    left.abort();
    busy.resolve(pngFor(0, 100));
    await first;
    // Page 1 at 100 px is still wanted by one view; at 200 px by none.
    await expect(shared).resolves.toMatch(/^blob:/);
    expect(await gone).toMatchObject({ kind: 'cancelled' });
    expect(await passed).toMatch(/^blob:/);
    expect(renderCalls().map((call) => `${call?.page}@${call?.width}`)).toEqual(['0@100', '1@100']);
  });

  it('stops a render in the host once every view of it has left, and asks afresh on return', async () => {
    const renderer = await openDocumentRenderer(pdf, 100, undefined, {
      queue: new RenderQueue(2),
      budget: new ImageBudget(160_000),
    });
    vi.mocked(invoke).mockImplementation(async (cmd) => {
      if (cmd === 'renderer_open') return { handle: HANDLE, sizes };
      if (cmd === 'engine_cancel') return 1;
      throw new Error(`unexpected command ${cmd}`);
    });
    const stopped = deferred<Blob>();
    const shared = deferred<Blob>();
    vi.mocked(invokeBlob).mockReturnValueOnce(stopped.promise).mockReturnValueOnce(shared.promise);
    const cancels = () =>
      vi
        .mocked(invoke)
        .mock.calls.filter(([cmd]) => cmd === 'engine_cancel')
        .map(([, a]) => a);

    const [passed, stays, alsoStays] = [0, 1, 2].map(() => new AbortController());
    const leaving = renderer.render(0, 100, { signal: passed!.signal }).catch((e: unknown) => e);
    const kept = renderer.render(1, 100, { signal: stays!.signal });
    renderer.render(1, 100, { signal: alsoStays!.signal }).catch(() => {});
    await Promise.resolve();
    const [first, second] = renderCalls() as { ticket: string }[];
    expect(second?.ticket).toMatch(/^render-/);
    expect(first?.ticket).not.toBe(second?.ticket);

    passed!.abort();
    alsoStays!.abort(); // page 1 is still wanted by one view: it goes on
    expect(cancels()).toEqual([{ tickets: [first?.ticket] }]);
    // Back before the host has answered: a new render, not the one being stopped.
    const back = renderer.render(0, 100);
    stopped.resolve(pngFor(0, 100)); // the host finished before the stop reached it
    shared.resolve(pngFor(1, 100));
    expect(await leaving).toMatchObject({ kind: 'cancelled' });
    await expect(kept).resolves.toMatch(/^blob:/);
    await expect(back).resolves.toMatch(/^blob:/);
    expect(renderCalls().map((call) => `${call?.page}@${call?.width}`)).toEqual([
      '0@100',
      '1@100',
      '0@100',
    ]);
    // The picture nobody waited for is not kept.
    expect(revoked).toHaveLength(1);
  });

  it('drops its waiting renders when destroyed, before the host sees them', async () => {
    const renderer = await openDocumentRenderer(pdf, 100, undefined, services());
    const busy = deferred<Blob>();
    vi.mocked(invokeBlob).mockReturnValueOnce(busy.promise);
    const running = renderer.render(0).catch((e: unknown) => e);
    const waiting = renderer.render(1).catch((e: unknown) => e);
    await renderer.destroy();
    busy.resolve(pngFor(0, 100));
    expect(await waiting).toMatchObject({ kind: 'cancelled' });
    expect(await running).toMatchObject({ kind: 'cancelled' });
    expect(renderCalls()).toHaveLength(1);
  });
});
