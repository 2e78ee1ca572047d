import { describe, expect, it } from 'vitest';
import { editorReducer, initialEditorState, targetText, type EditorAction } from './editorState';
import type { MarkupItem, TextItem } from './items';

const box = (id: string): MarkupItem => ({
  kind: 'box',
  id,
  page: 0,
  nx: 0.1,
  ny: 0.1,
  nw: 0.2,
  nh: 0.1,
});
const add = (id: string): EditorAction => ({ type: 'add', item: box(id) });
const undo: EditorAction = { type: 'undo' };
const redo: EditorAction = { type: 'redo' };
const clear: EditorAction = { type: 'clear' };
const removeByButton = (id: string): EditorAction => ({ type: 'remove', id, how: 'button' });
const removeByKey = (id: string): EditorAction => ({ type: 'remove', id, how: 'key' });

function run(actions: EditorAction[]) {
  const state = actions.reduce(editorReducer, initialEditorState('redact'));
  return {
    items: state.items.map((item) => item.id),
    redo: state.redo.map((item) => item.id),
    selected: state.selected,
  };
}

describe('the markup editor’s undo, redo and clear', () => {
  it.each<[string, EditorAction[], string[], string[]]>([
    ['undo takes the last item onto the redo stack', [add('a'), add('b'), undo], ['a'], ['b']],
    [
      'redo puts the most recently undone back at the end',
      [add('a'), add('b'), undo, undo, redo],
      ['a'],
      ['b'],
    ],
    ['adding empties the redo stack', [add('a'), add('b'), undo, add('c')], ['a', 'c'], []],
    [
      'the remove button empties the redo stack',
      [add('a'), add('b'), undo, removeByButton('a')],
      [],
      [],
    ],
    [
      'the Delete key leaves the redo stack',
      [add('a'), add('b'), undo, removeByKey('a')],
      [],
      ['b'],
    ],
    ['clear empties the list and the redo stack', [add('a'), add('b'), undo, clear], [], []],
    ['undo after clear does nothing', [add('a'), clear, undo], [], []],
    ['undo with no items does nothing', [undo], [], []],
    ['redo with an empty stack does nothing', [add('a'), redo], ['a'], []],
    ['a redone item is undone again first', [add('a'), add('b'), undo, redo, undo], ['a'], ['b']],
  ])('%s', (_, actions, items, redoStack) => {
    const after = run(actions);
    expect(after.items).toEqual(items);
    expect(after.redo).toEqual(redoStack);
  });

  it.each<[string, EditorAction]>([
    ['undo', undo],
    ['clear', clear],
    ['the remove button', removeByButton('b')],
    ['the Delete key', removeByKey('b')],
  ])('%s clears the selection', (_, action) => {
    const selected = run([add('a'), { type: 'add', item: box('b'), select: true }]);
    expect(selected.selected).toBe('b');
    expect(
      run([add('a'), { type: 'add', item: box('b'), select: true }, action]).selected,
    ).toBeNull();
  });
});

describe('the current settings', () => {
  const text: TextItem = {
    kind: 'text',
    id: 't',
    page: 0,
    nx: 0,
    ny: 0,
    text: 'Hi',
    color: '#000000',
    size: 14,
    family: 'helvetica',
  };

  it('start each mode with its first tool and the defaults', () => {
    expect(initialEditorState('edit')).toMatchObject({
      tool: 'text',
      color: '#000000',
      highlightColor: '#ffd43b',
      size: 14,
      family: 'helvetica',
    });
    expect(initialEditorState('sign').tool).toBe('signature');
    expect(editorReducer(initialEditorState('sign'), { type: 'mode', mode: 'redact' }).tool).toBe(
      'box',
    );
  });

  it('change the target text item with them, and only once one has had the focus', () => {
    let state = editorReducer(initialEditorState('edit'), { type: 'add', item: text });
    state = editorReducer(state, { type: 'color', color: '#e03131' });
    expect(state.items[0]).toMatchObject({ color: '#000000' });
    state = editorReducer(state, { type: 'focus-text', id: 't' });
    state = editorReducer(state, { type: 'color', color: '#1971c2' });
    state = editorReducer(state, { type: 'size', size: 30 });
    state = editorReducer(state, { type: 'family', family: 'courier' });
    expect(targetText(state)).toMatchObject({ color: '#1971c2', size: 30, family: 'courier' });
    expect(state).toMatchObject({ color: '#1971c2', size: 30, family: 'courier' });
  });
});
