import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { RENDER_PRIORITY, RenderQueue } from './renderQueue';

function deferred() {
  let resolve!: () => void;
  const promise = new Promise<void>((r) => (resolve = r));
  return { promise, resolve };
}

/** Jobs that record when they start and finish when the test says. */
function recorder() {
  const started: string[] = [];
  const finish = new Map<string, () => void>();
  const task = (name: string) => () => {
    started.push(name);
    const done = deferred();
    finish.set(name, done.resolve);
    return done.promise.then(() => name);
  };
  const settle = async (name: string) => {
    finish.get(name)?.();
    await vi.advanceTimersByTimeAsync(0);
  };
  return { started, task, settle };
}

const owner = {};

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe('RenderQueue', () => {
  it('draws pages on screen alone, nearest the reader first, then the rest two at a time', async () => {
    const queue = new RenderQueue(2);
    const { started, task, settle } = recorder();
    // [name, priority, rank]: the rank orders jobs of one priority before the order asked does.
    const jobs: [string, number, number][] = [
      ['thumb-1', RENDER_PRIORITY.thumbnail, 0],
      ['near-far', RENDER_PRIORITY.nearby, 3],
      ['thumb-2', RENDER_PRIORITY.thumbnail, 0],
      ['visible-above', RENDER_PRIORITY.visible, 1],
      ['near-1', RENDER_PRIORITY.nearby, 2],
      ['visible-read', RENDER_PRIORITY.visible, 0],
    ];
    // Asked within one task, so the queue sees them all before anything goes out.
    const results = jobs.map(([name, priority, rank]) =>
      queue.run(owner, task(name), { priority: () => priority, rank: () => rank, settleMs: 10 }),
    );
    await vi.advanceTimersByTimeAsync(10);
    expect(started).toEqual(['visible-read']);
    await settle('visible-read');
    expect(started).toEqual(['visible-read', 'visible-above']);
    await settle('visible-above');
    expect(started).toEqual(['visible-read', 'visible-above', 'near-1', 'near-far']);
    await settle('near-far');
    expect(started.slice(4)).toEqual(['thumb-1']);
    for (const name of ['near-1', 'thumb-1']) await settle(name);
    expect(started.slice(4)).toEqual(['thumb-1', 'thumb-2']);
    await settle('thumb-2');
    await expect(Promise.all(results)).resolves.toEqual(jobs.map(([name]) => name));
  });

  it('reads a waiting job’s priority again when it picks, so a page coming into view rises', async () => {
    const queue = new RenderQueue(1);
    const { started, task, settle } = recorder();
    let onScreen = false;
    void queue.run(owner, task('first'), { priority: () => RENDER_PRIORITY.visible });
    void queue.run(owner, task('thumb'), { priority: () => RENDER_PRIORITY.thumbnail });
    void queue.run(owner, task('page'), {
      priority: () => (onScreen ? RENDER_PRIORITY.visible : RENDER_PRIORITY.background),
    });
    onScreen = true;
    await settle('first');
    expect(started).toEqual(['first', 'page']);
  });

  it('drops a job whose signal aborts before it goes out, and never sends it', async () => {
    const queue = new RenderQueue(1);
    const { started, task } = recorder();
    const leave = new AbortController();
    const waited = queue.run(owner, task('passed'), {
      priority: () => RENDER_PRIORITY.nearby,
      signal: leave.signal,
      settleMs: 60,
    });
    await vi.advanceTimersByTimeAsync(30);
    leave.abort();
    await expect(waited).rejects.toMatchObject({ kind: 'cancelled' });
    await vi.advanceTimersByTimeAsync(100);
    expect(started).toEqual([]);
    expect(queue.waitingCount).toBe(0);
  });

  it('holds every job behind the most urgent one until it has settled', async () => {
    const queue = new RenderQueue(2);
    const { started, task } = recorder();
    void queue.run(owner, task('thumb'), { priority: () => RENDER_PRIORITY.thumbnail });
    // Both go out at once: nothing more urgent was waiting.
    expect(started).toEqual(['thumb']);
    void queue.run(owner, task('visible'), { priority: () => 0, settleMs: 60 });
    void queue.run(owner, task('other-thumb'), { priority: () => RENDER_PRIORITY.thumbnail });
    await vi.advanceTimersByTimeAsync(59);
    expect(started).toEqual(['thumb']);
    await vi.advanceTimersByTimeAsync(1);
    expect(started).toEqual(['thumb', 'visible']);
  });

  it('drops the waiting jobs of one owner and keeps the others', async () => {
    const queue = new RenderQueue(1);
    const { started, task, settle } = recorder();
    const closed = {};
    void queue.run(owner, task('running'), { priority: () => 0 });
    const gone = queue.run(closed, task('closed-tab'), { priority: () => 0 });
    void queue.run(owner, task('kept'), { priority: () => 1 });
    queue.dropOwner(closed, new Error('renderer destroyed'));
    await expect(gone).rejects.toThrow('renderer destroyed');
    await settle('running');
    expect(started).toEqual(['running', 'kept']);
  });
});
