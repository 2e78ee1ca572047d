import { describe, expect, it, vi } from 'vitest';
import type { BlobHandle } from '../../bridge';
import type { FirstPagePreview } from '../rendering';
import { createPreviewQueue, type PreviewSource } from './previewQueue';

interface Deferred<T> {
  promise: Promise<T>;
  resolve(value: T): void;
  reject(error: unknown): void;
}

function deferred<T>(): Deferred<T> {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

const flush = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

/** A host whose reads and renders finish only when the test says so. */
function manualHost() {
  const reads = new Map<string, Deferred<BlobHandle>>();
  const renders = new Map<number, Deferred<FirstPagePreview | null>>();
  const source = {
    readPdf: vi.fn((path: string) => {
      const d = deferred<BlobHandle>();
      reads.set(path, d);
      return d.promise;
    }),
    renderFirstPage: vi.fn((pdf: BlobHandle, _width: number, _limit: number) => {
      const d = deferred<FirstPagePreview | null>();
      renders.set(pdf.id, d);
      return d.promise;
    }),
    release: vi.fn(async (_pdf: BlobHandle) => {}),
  } satisfies PreviewSource;
  const read = (path: string) => {
    const d = reads.get(path);
    if (!d) throw new Error(`${path} was not read`);
    return d;
  };
  const render = (id: number) => {
    const d = renders.get(id);
    if (!d) throw new Error(`blob ${id} was not rendered`);
    return d;
  };
  const readPaths = () => source.readPdf.mock.calls.map(([path]) => path);
  return { source, read, render, readPaths };
}

const picture = (name: string): FirstPagePreview => ({
  dataUrl: `data:image/jpeg;base64,${name}`,
  pageCount: 1,
});

describe('preview queue', () => {
  it('makes one preview at a time, in the order asked, and frees each file afterwards', async () => {
    const host = manualHost();
    const queue = createPreviewQueue(host.source);
    const results = ['/a.pdf', '/b.pdf', '/c.pdf'].map((path) => queue.request(path));

    await flush();
    expect(host.readPaths()).toEqual(['/a.pdf']);

    host.read('/a.pdf').resolve({ id: 1, size: 10 });
    await flush();
    expect(host.source.renderFirstPage).toHaveBeenCalledWith({ id: 1, size: 10 }, 300, 4000);
    // Rendering the first file still holds the queue.
    expect(host.readPaths()).toEqual(['/a.pdf']);
    expect(host.source.release).not.toHaveBeenCalled();

    host.render(1).resolve(picture('A'));
    await flush();
    expect(host.source.release).toHaveBeenCalledWith({ id: 1, size: 10 });
    expect(host.readPaths()).toEqual(['/a.pdf', '/b.pdf']);

    host.read('/b.pdf').resolve({ id: 2, size: 10 });
    await flush();
    host.render(2).resolve(picture('B'));
    await flush();
    expect(host.readPaths()).toEqual(['/a.pdf', '/b.pdf', '/c.pdf']);

    host.read('/c.pdf').resolve({ id: 3, size: 10 });
    await flush();
    host.render(3).resolve(picture('C'));

    await expect(Promise.all(results)).resolves.toEqual([
      'data:image/jpeg;base64,A',
      'data:image/jpeg;base64,B',
      'data:image/jpeg;base64,C',
    ]);
    expect(host.source.release).toHaveBeenCalledTimes(3);
  });

  it('shares a request for a path that is waiting or running, and remembers the result', async () => {
    const host = manualHost();
    const queue = createPreviewQueue(host.source);
    const listener = vi.fn();
    queue.subscribe(listener);

    const first = queue.request('/a.pdf');
    const queued = [queue.request('/b.pdf'), queue.request('/b.pdf')];
    await flush();
    const again = queue.request('/a.pdf');
    expect(again).toBe(first);
    expect(queued[1]).toBe(queued[0]);
    expect(queue.peek('/a.pdf')).toBeUndefined();

    host.read('/a.pdf').resolve({ id: 1, size: 1 });
    await flush();
    host.render(1).resolve(picture('A'));
    await expect(first).resolves.toBe('data:image/jpeg;base64,A');
    expect(queue.peek('/a.pdf')).toBe('data:image/jpeg;base64,A');
    expect(listener).toHaveBeenCalledTimes(1);

    await flush();
    host.read('/b.pdf').resolve({ id: 2, size: 1 });
    await flush();
    host.render(2).resolve(picture('B'));
    await Promise.all(queued);

    await expect(queue.request('/a.pdf')).resolves.toBe('data:image/jpeg;base64,A');
    expect(host.readPaths()).toEqual(['/a.pdf', '/b.pdf']);
    expect(listener).toHaveBeenCalledTimes(2);
  });

  it.each([
    {
      failure: 'the file cannot be read',
      fail: (host: ReturnType<typeof manualHost>) =>
        host.read('/bad.pdf').reject(new Error('No such file')),
      released: false,
    },
    {
      failure: 'the engine gives no picture',
      fail: async (host: ReturnType<typeof manualHost>) => {
        host.read('/bad.pdf').resolve({ id: 7, size: 1 });
        await flush();
        host.render(7).resolve(null);
      },
      released: true,
    },
    {
      failure: 'rendering throws',
      fail: async (host: ReturnType<typeof manualHost>) => {
        host.read('/bad.pdf').resolve({ id: 7, size: 1 });
        await flush();
        host.render(7).reject(new Error('engine gone'));
      },
      released: true,
    },
  ])('when $failure, remembers "no preview", never retries and goes on', async (c) => {
    const host = manualHost();
    const queue = createPreviewQueue(host.source);
    const bad = queue.request('/bad.pdf');
    const next = queue.request('/next.pdf');
    await flush();

    await c.fail(host);
    await expect(bad).resolves.toBeNull();
    expect(queue.peek('/bad.pdf')).toBeNull();
    expect(host.source.release).toHaveBeenCalledTimes(c.released ? 1 : 0);

    await flush();
    host.read('/next.pdf').resolve({ id: 8, size: 1 });
    await flush();
    host.render(8).resolve(picture('N'));
    await expect(next).resolves.toBe('data:image/jpeg;base64,N');

    await expect(queue.request('/bad.pdf')).resolves.toBeNull();
    expect(host.readPaths()).toEqual(['/bad.pdf', '/next.pdf']);
  });

  it('keeps its result when freeing the file fails', async () => {
    const host = manualHost();
    host.source.release.mockRejectedValue(new Error('unknown blob'));
    const logged = vi.spyOn(console, 'error').mockImplementation(() => {});
    const queue = createPreviewQueue(host.source);
    const result = queue.request('/a.pdf');
    await flush();
    host.read('/a.pdf').resolve({ id: 1, size: 1 });
    await flush();
    host.render(1).resolve(picture('A'));
    await expect(result).resolves.toBe('data:image/jpeg;base64,A');
    await flush();
    expect(logged).toHaveBeenCalled();
  });
});
