import { describe, expect, it } from 'vitest';
import {
  HISTORY_LIMIT,
  isChanged,
  organizeHistory,
  startOrganize,
  type OrganizeAction,
} from './history';

const run = (pages: number, ...actions: OrganizeAction[]) =>
  actions.reduce(organizeHistory, startOrganize(pages));

/** The list as "page index" or "page index@turn", for compact expectations. */
const shown = (pages: number, ...actions: OrganizeAction[]) =>
  run(pages, ...actions).items.map((item) =>
    item.rotation ? `${item.pageIndex}@${item.rotation}` : `${item.pageIndex}`,
  );

const move = (position: number, by: -1 | 1): OrganizeAction => ({ type: 'move', position, by });
const rotate = (position: number): OrganizeAction => ({ type: 'rotate', position });
const remove = (position: number): OrganizeAction => ({ type: 'delete', position });
const undo: OrganizeAction = { type: 'undo' };
const redo: OrganizeAction = { type: 'redo' };

describe('the organize page list', () => {
  it('starts with one unturned item per page, named after its index', () => {
    expect(startOrganize(3).items).toEqual([
      { id: 'p0', pageIndex: 0, rotation: 0 },
      { id: 'p1', pageIndex: 1, rotation: 0 },
      { id: 'p2', pageIndex: 2, rotation: 0 },
    ]);
  });

  it.each([
    ['page 3 to the front', [move(2, -1), move(1, -1)], ['2', '0', '1', '3', '4'], 2],
    ['first tile left', [move(0, -1)], ['0', '1', '2', '3', '4'], 0],
    ['last tile right', [move(4, 1)], ['0', '1', '2', '3', '4'], 0],
    ['turned four times', Array(4).fill(rotate(1)), ['0', '1', '2', '3', '4'], 4],
    ['turned five times', Array(5).fill(rotate(1)), ['0', '1@90', '2', '3', '4'], 5],
    ['page 2 deleted', [remove(1)], ['0', '2', '3', '4'], 1],
    ['a position that is not there', [remove(5), rotate(7)], ['0', '1', '2', '3', '4'], 0],
    [
      'moved, turned, then page 5 deleted',
      [move(2, -1), move(1, -1), rotate(0), remove(4)],
      ['2@90', '0', '1', '3'],
      4,
    ],
    ['a turn that moves along', [rotate(1), move(1, 1)], ['0', '2', '1@90', '3', '4'], 2],
    ['a move undone', [move(0, 1), undo], ['0', '1', '2', '3', '4'], 0],
    ['a move undone and redone', [move(0, 1), undo, redo], ['1', '0', '2', '3', '4'], 1],
    ['undo with nothing to undo', [undo, redo], ['0', '1', '2', '3', '4'], 0],
  ] as [string, OrganizeAction[], string[], number][])(
    '%s gives %j with %i undo steps',
    (_, actions, items, steps) => {
      expect(shown(5, ...actions)).toEqual(items);
      expect(run(5, ...actions).undo).toHaveLength(steps);
    },
  );

  it('keeps ids with their pages through moves', () => {
    const { items } = run(3, move(2, -1), move(1, -1));
    expect(items.map((item) => item.id)).toEqual(['p2', 'p0', 'p1']);
  });

  it('forgets what was undone once a new change is made', () => {
    const history = run(3, rotate(0), rotate(1), undo, remove(2));
    expect(history.redo).toEqual([]);
    expect(shown(3, rotate(0), rotate(1), undo, remove(2))).toEqual(['0@90', '1']);
  });

  it('undoes only the last 30 of 31 changes, and undo and redo together stay within 30', () => {
    let history = run(2, ...Array(31).fill(rotate(0)));
    expect(history.undo).toHaveLength(HISTORY_LIMIT);
    for (let step = 0; step < 40; step += 1) history = organizeHistory(history, undo);
    // 31 turns from 0: the oldest list left is the one after the first turn.
    expect(history.items[0]!.rotation).toBe(90);
    expect(history.redo).toHaveLength(HISTORY_LIMIT);
    expect(history.undo.length + history.redo.length).toBeLessThanOrEqual(HISTORY_LIMIT);
  });

  it.each([
    ['as opened', [], false],
    ['two pages swapped and swapped back', [move(0, 1), move(0, 1)], false],
    ['turned a full circle', Array(4).fill(rotate(2)), false],
    ['two pages swapped', [move(0, 1)], true],
    ['one page turned', [rotate(2)], true],
    ['the last page deleted', [remove(2)], true],
    ['every page deleted', [remove(0), remove(0), remove(0)], true],
  ] as [string, OrganizeAction[], boolean][])(
    'counts as changed when %s: %s',
    (_, actions, changed) => {
      expect(isChanged(run(3, ...actions).items, 3)).toBe(changed);
    },
  );
});
