import { describe, expect, it } from 'vitest';
import { HISTORY_LIMIT, pushStep, redoStep, undoStep, type Versions } from './history';

const v = (id: number) => ({ id, size: 1 });
const ids = (list: readonly { id: number }[]) => list.map((handle) => handle.id);
const versions = (past: number[], current: number, future: number[]): Versions => ({
  past: past.map(v),
  current: v(current),
  future: future.map(v),
});
const full = Array.from({ length: HISTORY_LIMIT }, (_, i) => i + 1);

describe('history steps', () => {
  it.each([
    {
      step: 'push',
      run: () => pushStep(versions([1], 2, [3, 4])),
      past: [1, 2],
      future: [],
      dropped: [3, 4],
    },
    {
      step: 'push at the limit',
      run: () => pushStep(versions(full, 99, [])),
      past: [...full.slice(1), 99],
      future: [],
      dropped: [1],
    },
    {
      step: 'undo',
      run: () => undoStep(v(2))(versions([1, 2], 3, [])),
      past: [1],
      future: [3],
      dropped: [],
    },
    {
      step: 'undo with a full future',
      run: () => undoStep(v(50))(versions([50], 99, full)),
      past: [],
      future: [...full.slice(1), 99],
      dropped: [1],
    },
    {
      step: 'redo',
      run: () => redoStep(v(4))(versions([1], 2, [3, 4])),
      past: [1, 2],
      future: [3],
      dropped: [],
    },
  ])('$step', ({ run, past, future, dropped }) => {
    const result = run();
    expect(result && [ids(result.past), ids(result.future), ids(result.dropped)]).toEqual([
      past,
      future,
      dropped,
    ]);
  });

  it('is void when another step took the version first', () => {
    expect(undoStep(v(1))(versions([1, 2], 3, []))).toBeNull();
    expect(redoStep(v(4))(versions([], 2, [4, 3]))).toBeNull();
    expect(undoStep(v(1))(versions([], 3, []))).toBeNull();
  });
});
