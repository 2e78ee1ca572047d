import { act, cleanup, fireEvent, render, renderHook, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { BlobHandle } from '../../bridge/blobs';
import type { MatchBox } from '../rendering';
import { FindBar } from './FindBar';
import { findCountText, stepMatch, useFind, useFindShortcut, type FindOptions } from './find';

const PDF: BlobHandle = { id: 7, size: 1000 };
const NEXT_PDF: BlobHandle = { id: 8, size: 1200 };

const match = (page: number, nx = 0.1): MatchBox => ({ page, nx, ny: 0.1, nw: 0.1, nh: 0.02 });

type Search = (pdf: BlobHandle, term: string, password?: string) => Promise<MatchBox[]>;

interface SearchCall {
  pdf: BlobHandle;
  term: string;
  password?: string;
  answer(m: MatchBox[]): void;
  fail(): void;
}

/** A search whose answers the test hands out one by one. */
function controlledSearch() {
  const calls: SearchCall[] = [];
  const search = vi.fn<Search>(
    (pdf, term, password) =>
      new Promise((resolve, reject) => {
        calls.push({
          pdf,
          term,
          password,
          answer: resolve,
          fail: () => reject(new Error('engine failed')),
        });
      }),
  );
  return { search, calls };
}

const settle = () => act(async () => {});
const wait = (ms: number) => act(() => vi.advanceTimersByTime(ms));

afterEach(cleanup);

describe('stepMatch', () => {
  it.each([
    { index: 0, step: 1, count: 3, next: 1 },
    { index: 2, step: 1, count: 3, next: 0 },
    { index: 0, step: -1, count: 3, next: 2 },
    { index: 1, step: -1, count: 3, next: 0 },
    { index: 0, step: 1, count: 1, next: 0 },
    { index: 0, step: -1, count: 1, next: 0 },
    { index: -1, step: 1, count: 0, next: -1 },
  ])('from $index by $step of $count gives $next', ({ index, step, count, next }) => {
    expect(stepMatch(index, step, count)).toBe(next);
  });
});

describe('findCountText', () => {
  it.each([
    { term: 'invoice', count: 3, index: 0, text: '1 / 3' },
    { term: 'invoice', count: 3, index: 2, text: '3 / 3' },
    { term: 'invoice', count: 0, index: -1, text: 'No results' },
    { term: '', count: 0, index: -1, text: '' },
    { term: 'invoice', count: 0, index: -1, searching: true, text: 'Searching…' },
    { term: '', count: 0, index: -1, searching: true, text: '' },
  ])('reads $text for $count results of $term', ({ term, count, index, searching, text }) => {
    expect(findCountText(term, count, index, searching)).toBe(text);
  });
});

describe('useFind', () => {
  beforeEach(() => {
    vi.useFakeTimers();
  });
  afterEach(() => {
    vi.useRealTimers();
  });

  function setup(options: Partial<FindOptions> = {}) {
    const { search, calls } = controlledSearch();
    const onScrollTo = vi.fn();
    const cancel = vi.fn<(pdf: BlobHandle) => void>();
    const initial: FindOptions = { pdf: PDF, revision: 1, onScrollTo, search, cancel, ...options };
    const hook = renderHook((props: FindOptions) => useFind(props), { initialProps: initial });
    act(() => hook.result.current.openFind());
    const type = (term: string) => act(() => hook.result.current.setTerm(term));
    return { hook, search, calls, onScrollTo, type, initial, cancel };
  }

  it.each([
    {
      leaving: 'closing the bar',
      leave: (h: ReturnType<typeof setup>) => act(() => h.hook.result.current.close()),
    },
    { leaving: 'closing the tab', leave: (h: ReturnType<typeof setup>) => h.hook.unmount() },
    { leaving: 'a new term', leave: (h: ReturnType<typeof setup>) => h.type('other') },
  ])('stops the running search on $leaving, and never one that has answered', async ({ leave }) => {
    const first = setup();
    first.type('invoice');
    await wait(250);
    leave(first);
    expect(first.cancel.mock.calls).toEqual([[PDF]]);

    const answered = setup();
    answered.type('invoice');
    await wait(250);
    await act(async () => answered.calls[0]?.answer([match(1)]));
    leave(answered);
    expect(answered.cancel).not.toHaveBeenCalled();
  });

  it('waits 250 ms after the last keystroke and runs one search for the whole term', async () => {
    const { calls, type, search } = setup();
    type('inv');
    await wait(200);
    type('invoice');
    await wait(249);
    expect(search).not.toHaveBeenCalled();
    await wait(1);
    expect(calls.map(({ term, pdf }) => [term, pdf])).toEqual([['invoice', PDF]]);
  });

  it('searches an encrypted document with the password it was opened with', async () => {
    const { calls, type, hook, initial } = setup({ password: 'open sesame' });
    type('minutes');
    await wait(250);
    hook.rerender({ ...initial, pdf: NEXT_PDF, revision: 2, password: undefined });
    type('minutes again');
    await wait(250);
    expect(calls.map(({ pdf, password }) => [pdf, password])).toEqual([
      [PDF, 'open sesame'],
      [NEXT_PDF, undefined],
    ]);
  });

  it('searches the trimmed term and never an empty one', async () => {
    const { calls, type, search } = setup();
    type('   ');
    await wait(1000);
    expect(search).not.toHaveBeenCalled();
    type('  total ');
    await wait(250);
    expect(calls.map(({ term }) => term)).toEqual(['total']);
  });

  it('takes the matches, makes the first current and scrolls to its page', async () => {
    const { hook, calls, type, onScrollTo } = setup();
    type('invoice');
    await wait(250);
    expect(hook.result.current.results).toEqual([]);
    expect(hook.result.current.index).toBe(-1);
    const found = [match(2), match(4), match(4, 0.5)];
    await act(async () => calls[0]?.answer(found));
    expect(hook.result.current.results).toEqual(found);
    expect(hook.result.current.index).toBe(0);
    expect(onScrollTo.mock.calls).toEqual([[2]]);
  });

  it.each([
    { outcome: 'no matches', finish: (c: { answer(m: MatchBox[]): void }) => c.answer([]) },
    { outcome: 'a failed search', finish: (c: { fail(): void }) => c.fail() },
  ])('ends with no results and no scrolling after $outcome', async ({ finish }) => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const { hook, calls, type, onScrollTo } = setup();
    type('zzz');
    await wait(250);
    expect(hook.result.current.searching).toBe(true);
    const call = calls[0];
    if (!call) throw new Error('no search');
    await act(async () => finish(call));
    expect(hook.result.current.results).toEqual([]);
    expect(hook.result.current.index).toBe(-1);
    expect(hook.result.current.searching).toBe(false);
    expect(onScrollTo).not.toHaveBeenCalled();
  });

  it('empties the results as soon as the query changes, but not for a change of spacing', async () => {
    const { hook, calls, type } = setup();
    type('invoice');
    await wait(250);
    await act(async () => calls[0]?.answer([match(0), match(1)]));
    type('invoice ');
    expect(hook.result.current.results).toHaveLength(2);
    type('invoices');
    expect(hook.result.current.results).toEqual([]);
    expect(hook.result.current.index).toBe(-1);
  });

  it.each([
    {
      change: 'the term',
      apply: (ctx: ReturnType<typeof setup>) => ctx.type('invoices'),
    },
    {
      change: 'the term’s spacing only',
      apply: (ctx: ReturnType<typeof setup>) => ctx.type('invoice '),
    },
    {
      change: 'the revision',
      apply: (ctx: ReturnType<typeof setup>) =>
        ctx.hook.rerender({ ...ctx.initial, pdf: NEXT_PDF, revision: 2 }),
    },
    {
      change: 'the open state',
      apply: (ctx: ReturnType<typeof setup>) => act(() => ctx.hook.result.current.close()),
    },
  ])('drops an answer that arrives after a change of $change', async ({ apply }) => {
    const ctx = setup();
    ctx.type('invoice');
    await wait(250);
    const inFlight = ctx.calls[0];
    apply(ctx);
    await act(async () => inFlight?.answer([match(3)]));
    expect(ctx.hook.result.current.results).toEqual([]);
    expect(ctx.onScrollTo).not.toHaveBeenCalled();
  });

  it('searches the new revision 250 ms after it arrives', async () => {
    const ctx = setup();
    ctx.type('invoice');
    await wait(250);
    ctx.hook.rerender({ ...ctx.initial, pdf: NEXT_PDF, revision: 2 });
    await wait(249);
    expect(ctx.calls).toHaveLength(1);
    await wait(1);
    expect(ctx.calls.map(({ pdf }) => pdf)).toEqual([PDF, NEXT_PDF]);
    await act(async () => ctx.calls[1]?.answer([match(5)]));
    expect(ctx.hook.result.current.results).toEqual([match(5)]);
  });

  it('does not search while closed or without a document', async () => {
    const { search } = controlledSearch();
    const closed = renderHook(() =>
      useFind({ pdf: PDF, revision: 1, onScrollTo: vi.fn(), search }),
    );
    act(() => closed.result.current.setTerm('invoice'));
    await wait(1000);
    const noDocument = renderHook(() =>
      useFind({ pdf: null, revision: null, onScrollTo: vi.fn(), search }),
    );
    act(() => noDocument.result.current.openFind());
    act(() => noDocument.result.current.setTerm('invoice'));
    await wait(1000);
    expect(search).not.toHaveBeenCalled();
  });

  it('steps through the matches, wrapping round both ends, and scrolls to each', async () => {
    const { hook, calls, type, onScrollTo } = setup();
    type('total');
    await wait(250);
    await act(async () => calls[0]?.answer([match(1), match(3), match(6)]));
    onScrollTo.mockClear();

    act(() => hook.result.current.next());
    act(() => hook.result.current.next());
    expect(hook.result.current.index).toBe(2);
    act(() => hook.result.current.next());
    expect(hook.result.current.index).toBe(0);
    act(() => hook.result.current.previous());
    expect(hook.result.current.index).toBe(2);
    expect(onScrollTo.mock.calls).toEqual([[3], [6], [1], [6]]);

    // Two presses before React renders still move two matches.
    act(() => {
      hook.result.current.next();
      hook.result.current.next();
    });
    expect(hook.result.current.index).toBe(1);
  });

  it('does nothing on next or previous without results', () => {
    const { hook, onScrollTo } = setup();
    act(() => hook.result.current.next());
    act(() => hook.result.current.previous());
    expect(hook.result.current.index).toBe(-1);
    expect(onScrollTo).not.toHaveBeenCalled();
  });

  it('clears the term, the results and the index on closing', async () => {
    const { hook, calls, type } = setup();
    type('total');
    await wait(250);
    await act(async () => calls[0]?.answer([match(1)]));
    act(() => hook.result.current.close());
    expect(hook.result.current).toMatchObject({ open: false, term: '', results: [], index: -1 });
  });
});

describe('find shortcut', () => {
  function Harness({ enabled, onOpen }: { enabled: boolean; onOpen: () => void }) {
    useFindShortcut(enabled, onOpen);
    return null;
  }

  it.each([
    { keys: { key: 'f', ctrlKey: true }, opens: true },
    { keys: { key: 'f', metaKey: true }, opens: true },
    { keys: { key: 'F', metaKey: true, shiftKey: true }, opens: true },
    { keys: { key: 'f' }, opens: false },
    { keys: { key: 'g', ctrlKey: true }, opens: false },
  ])('with $keys opens find: $opens', ({ keys, opens }) => {
    const onOpen = vi.fn();
    render(<Harness enabled onOpen={onOpen} />);
    const event = new KeyboardEvent('keydown', { ...keys, bubbles: true, cancelable: true });
    window.dispatchEvent(event);
    expect(onOpen).toHaveBeenCalledTimes(opens ? 1 : 0);
    expect(event.defaultPrevented).toBe(opens);
  });

  it('leaves the key alone while find may not open', () => {
    const onOpen = vi.fn();
    render(<Harness enabled={false} onOpen={onOpen} />);
    const event = new KeyboardEvent('keydown', { key: 'f', metaKey: true, cancelable: true });
    window.dispatchEvent(event);
    expect(onOpen).not.toHaveBeenCalled();
    expect(event.defaultPrevented).toBe(false);
  });
});

describe('FindBar', () => {
  function bar(props: Partial<Parameters<typeof FindBar>[0]> = {}) {
    const actions = {
      onTermChange: vi.fn(),
      onNext: vi.fn(),
      onPrevious: vi.fn(),
      onClose: vi.fn(),
    };
    render(<FindBar term="" count={0} index={-1} {...actions} {...props} />);
    return actions;
  }

  const field = () => screen.getByPlaceholderText('Find in document');

  it('takes focus with its text selected', () => {
    bar({ term: 'invoice' });
    const input = field() as HTMLInputElement;
    expect(document.activeElement).toBe(input);
    expect([input.selectionStart, input.selectionEnd]).toEqual([0, 7]);
  });

  it.each([
    { term: 'invoice', count: 12, index: 4, text: '5 / 12', enabled: true },
    { term: 'invoice', count: 0, index: -1, text: 'No results', enabled: false },
    { term: '', count: 0, index: -1, text: '', enabled: false },
  ])('shows $text for $count results', ({ term, count, index, text, enabled }) => {
    const { container } = render(
      <FindBar
        term={term}
        count={count}
        index={index}
        onTermChange={vi.fn()}
        onNext={vi.fn()}
        onPrevious={vi.fn()}
        onClose={vi.fn()}
      />,
    );
    expect(container.querySelector('.find-bar-count')?.textContent).toBe(text);
    for (const name of ['Previous (Shift+Enter)', 'Next (Enter)']) {
      const button = screen.getByRole('button', { name }) as HTMLButtonElement;
      expect(button.disabled).toBe(!enabled);
      expect(button.title).toBe(name);
    }
    expect(screen.getByRole('button', { name: 'Close (Esc)' }).textContent).toBe('✕');
  });

  it.each([
    { key: 'Enter', shiftKey: false, action: 'onNext' },
    { key: 'Enter', shiftKey: true, action: 'onPrevious' },
    { key: 'Escape', shiftKey: false, action: 'onClose' },
  ] as const)('runs $action on $key (shift: $shiftKey)', ({ key, shiftKey, action }) => {
    const actions = bar({ term: 'a', count: 2, index: 0 });
    const notCancelled = fireEvent.keyDown(field(), { key, shiftKey });
    expect(notCancelled).toBe(false);
    expect(actions[action]).toHaveBeenCalledTimes(1);
    const others = (['onNext', 'onPrevious', 'onClose'] as const).filter((a) => a !== action);
    for (const other of others) expect(actions[other]).not.toHaveBeenCalled();
  });

  it('hands typed text and button presses to the owner', () => {
    const actions = bar({ term: 'a', count: 2, index: 0 });
    fireEvent.change(field(), { target: { value: 'ab' } });
    fireEvent.click(screen.getByRole('button', { name: 'Next (Enter)' }));
    fireEvent.click(screen.getByRole('button', { name: 'Previous (Shift+Enter)' }));
    fireEvent.click(screen.getByRole('button', { name: 'Close (Esc)' }));
    expect(actions.onTermChange).toHaveBeenCalledWith('ab');
    expect(actions.onNext).toHaveBeenCalledTimes(1);
    expect(actions.onPrevious).toHaveBeenCalledTimes(1);
    expect(actions.onClose).toHaveBeenCalledTimes(1);
  });
});

describe('find bar with its search', () => {
  beforeEach(() => {
    vi.useFakeTimers();
  });
  afterEach(() => {
    vi.useRealTimers();
  });

  function FindHarness({ search }: { search: Search }) {
    const find = useFind({ pdf: PDF, revision: 1, onScrollTo: () => {}, search });
    useFindShortcut(true, find.openFind);
    if (!find.open) return null;
    return (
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
    );
  }

  const openWithKeys = () =>
    act(() => {
      window.dispatchEvent(new KeyboardEvent('keydown', { key: 'f', ctrlKey: true }));
    });
  const count = () => document.querySelector('.find-bar-count')?.textContent;

  it('reads “Searching…” until the search answers, then counts the matches', async () => {
    const { search, calls } = controlledSearch();
    render(<FindHarness search={search} />);
    openWithKeys();
    fireEvent.change(screen.getByPlaceholderText('Find in document'), {
      target: { value: 'total' },
    });
    expect(count()).toBe('Searching…');
    await wait(250);
    expect(calls).toHaveLength(1);
    expect(count()).toBe('Searching…');
    await act(async () => calls[0]?.answer([match(0), match(0, 0.4), match(2)]));
    expect(count()).toBe('1 / 3');
    fireEvent.keyDown(screen.getByPlaceholderText('Find in document'), {
      key: 'Enter',
      shiftKey: true,
    });
    expect(count()).toBe('3 / 3');
  });

  it('closes on Escape and opens again with an empty field', async () => {
    const { search, calls } = controlledSearch();
    render(<FindHarness search={search} />);
    openWithKeys();
    const input = screen.getByPlaceholderText('Find in document');
    fireEvent.change(input, { target: { value: 'total' } });
    await wait(250);
    await settle();
    await act(async () => calls[0]?.answer([match(0)]));
    fireEvent.keyDown(input, { key: 'Escape' });
    expect(screen.queryByPlaceholderText('Find in document')).toBeNull();
    openWithKeys();
    const reopened = screen.getByPlaceholderText('Find in document') as HTMLInputElement;
    expect(reopened.value).toBe('');
    expect(document.activeElement).toBe(reopened);
    expect(count()).toBe('');
  });
});
