import { describe, expect, it } from 'vitest';
import { HISTORY_LIMIT, isTurned, startHistory, turnHistory, type TurnAction } from './history';

const run = (pages: number, ...actions: TurnAction[]) =>
  actions.reduce(turnHistory, startHistory(pages));

describe('rotate editor turns', () => {
  it('start at 0 on every page', () => {
    expect(startHistory(3)).toEqual({ turns: [0, 0, 0], undo: [], redo: [] });
    expect(isTurned(startHistory(3).turns)).toBe(false);
  });

  it.each([
    ['left once', [{ type: 'turn-page', page: 1, by: -90 }], [0, 270, 0]],
    ['right four times', Array(4).fill({ type: 'turn-page', page: 0, by: 90 }), [0, 0, 0]],
    ['right five times', Array(5).fill({ type: 'turn-page', page: 2, by: 90 }), [0, 0, 90]],
    ['left three times', Array(3).fill({ type: 'turn-page', page: 0, by: -90 }), [90, 0, 0]],
    ['all left', [{ type: 'turn-all', by: -90 }], [270, 270, 270]],
    [
      'one right then all left twice',
      [
        { type: 'turn-page', page: 0, by: 90 },
        { type: 'turn-all', by: -90 },
        { type: 'turn-all', by: -90 },
      ],
      [270, 180, 180],
    ],
    ['turned then reset', [{ type: 'turn-all', by: 90 }, { type: 'reset' }], [0, 0, 0]],
    ['a page that is not there', [{ type: 'turn-page', page: 3, by: 90 }], [0, 0, 0]],
  ] as [string, TurnAction[], number[]][])('stay in 0…270: %s gives %j', (_, actions, turns) => {
    const history = run(3, ...actions);
    expect(history.turns).toEqual(turns);
    for (const turn of history.turns) expect([0, 90, 180, 270]).toContain(turn);
  });

  it('undo and redo step through the changes, and a new change forgets what was undone', () => {
    let history = run(
      2,
      { type: 'turn-page', page: 0, by: 90 },
      { type: 'turn-all', by: 90 },
      { type: 'reset' },
    );
    expect(history.turns).toEqual([0, 0]);
    history = turnHistory(history, { type: 'undo' });
    expect(history.turns).toEqual([180, 90]);
    history = turnHistory(history, { type: 'undo' });
    expect(history.turns).toEqual([90, 0]);
    history = turnHistory(history, { type: 'redo' });
    expect(history.turns).toEqual([180, 90]);
    expect(history.redo).toHaveLength(1);

    history = turnHistory(history, { type: 'turn-page', page: 1, by: -90 });
    expect(history.turns).toEqual([180, 0]);
    expect(history.redo).toEqual([]);
    expect(turnHistory(history, { type: 'redo' })).toBe(history);
    history = turnHistory(history, { type: 'undo' });
    expect(history.turns).toEqual([180, 90]);
  });

  it('does nothing on undo or redo with nothing to step to', () => {
    const fresh = startHistory(2);
    expect(turnHistory(fresh, { type: 'undo' })).toBe(fresh);
    expect(turnHistory(fresh, { type: 'redo' })).toBe(fresh);
  });

  it(`keeps only the newest ${HISTORY_LIMIT} states to undo`, () => {
    // Change 35 times; the page's turn after change k is (k × 90) mod 360.
    let history = startHistory(1);
    for (let k = 0; k < 35; k += 1) {
      history = turnHistory(history, { type: 'turn-page', page: 0, by: 90 });
    }
    expect(history.undo).toHaveLength(30);
    let undone = 0;
    for (;;) {
      const next = turnHistory(history, { type: 'undo' });
      if (next === history) break;
      history = next;
      undone += 1;
    }
    expect(undone).toBe(30);
    // The oldest state kept is the one after change 5, not the untouched start.
    expect(history.turns).toEqual([(5 * 90) % 360]);
    expect(history.redo).toHaveLength(30);
  });

  it('keeps the undo list to its limit when redoing as well', () => {
    let history = startHistory(1);
    for (let k = 0; k < 30; k += 1) {
      history = turnHistory(history, { type: 'turn-page', page: 0, by: 90 });
    }
    history = turnHistory(history, { type: 'undo' });
    history = turnHistory(history, { type: 'redo' });
    expect(history.undo).toHaveLength(30);
    expect(history.turns).toEqual([(30 * 90) % 360]);
  });
});
