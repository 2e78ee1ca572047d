import {
  DEFAULT_FAMILY,
  DEFAULT_HIGHLIGHT_COLOR,
  DEFAULT_TEXT_COLOR,
  DEFAULT_TEXT_SIZE,
  MODE_TOOLS,
  type FontFamily,
  type MarkupItem,
  type MarkupTool,
  type TextItem,
  type MarkupMode,
} from './items';

/**
 * Everything the markup editor holds while it is open. The list is in creation order, which is
 * also the undo order.
 */
export interface EditorState {
  readonly items: readonly MarkupItem[];
  /** Undone items, the most recent last. */
  readonly redo: readonly MarkupItem[];
  readonly selected: string | null;
  /** The text item that last received the focus. */
  readonly target: string | null;
  readonly tool: MarkupTool;
  readonly color: string;
  readonly highlightColor: string;
  readonly size: number;
  readonly family: FontFamily;
}

export function initialEditorState(mode: MarkupMode): EditorState {
  return {
    items: [],
    redo: [],
    selected: null,
    target: null,
    tool: MODE_TOOLS[mode][0]!,
    color: DEFAULT_TEXT_COLOR,
    highlightColor: DEFAULT_HIGHLIGHT_COLOR,
    size: DEFAULT_TEXT_SIZE,
    family: DEFAULT_FAMILY,
  };
}

/** How an item left the list: the remove button forgets what could be redone; the key does not. */
export type Removal = 'button' | 'key' | 'blank';

export type EditorAction =
  | { type: 'mode'; mode: MarkupMode }
  | { type: 'tool'; tool: MarkupTool }
  | { type: 'add'; item: MarkupItem; select?: boolean }
  /** Moving, resizing, typing, a pen stroke growing: the item changes in place. */
  | { type: 'change'; item: MarkupItem }
  | { type: 'remove'; id: string; how: Removal }
  | { type: 'select'; id: string | null }
  | { type: 'focus-text'; id: string }
  | { type: 'color'; color: string }
  | { type: 'highlight-color'; color: string }
  | { type: 'size'; size: number }
  | { type: 'family'; family: FontFamily }
  | { type: 'undo' }
  | { type: 'redo' }
  | { type: 'clear' };

export function targetText(state: EditorState): TextItem | null {
  const item = state.items.find((candidate) => candidate.id === state.target);
  return item?.kind === 'text' ? item : null;
}

/** The current setting and the target text item take the same change. */
function withTarget(state: EditorState, change: Partial<TextItem>): readonly MarkupItem[] {
  const target = targetText(state);
  if (!target) return state.items;
  return state.items.map((item) => (item === target ? { ...target, ...change } : item));
}

export function editorReducer(state: EditorState, action: EditorAction): EditorState {
  switch (action.type) {
    case 'mode':
      return { ...state, tool: MODE_TOOLS[action.mode][0]!, selected: null };
    case 'tool':
      return { ...state, tool: action.tool };
    case 'add':
      return {
        ...state,
        items: [...state.items, action.item],
        redo: [],
        selected: action.select ? action.item.id : null,
      };
    case 'change':
      return {
        ...state,
        items: state.items.map((item) => (item.id === action.item.id ? action.item : item)),
      };
    case 'remove': {
      if (!state.items.some((item) => item.id === action.id)) return state;
      return {
        ...state,
        items: state.items.filter((item) => item.id !== action.id),
        redo: action.how === 'button' ? [] : state.redo,
        selected: null,
      };
    }
    case 'select':
      return { ...state, selected: action.id };
    case 'focus-text':
      return { ...state, target: action.id };
    case 'color':
      return { ...state, color: action.color, items: withTarget(state, { color: action.color }) };
    case 'highlight-color':
      // Every swatch recolours the target text item, whichever kind of colour it sets.
      return {
        ...state,
        highlightColor: action.color,
        items: withTarget(state, { color: action.color }),
      };
    case 'size':
      return { ...state, size: action.size, items: withTarget(state, { size: action.size }) };
    case 'family':
      return {
        ...state,
        family: action.family,
        items: withTarget(state, { family: action.family }),
      };
    case 'undo': {
      const last = state.items[state.items.length - 1];
      if (!last) return state;
      return {
        ...state,
        items: state.items.slice(0, -1),
        redo: [...state.redo, last],
        selected: null,
      };
    }
    case 'redo': {
      const back = state.redo[state.redo.length - 1];
      if (!back) return state;
      return { ...state, items: [...state.items, back], redo: state.redo.slice(0, -1) };
    }
    case 'clear':
      return { ...state, items: [], redo: [], selected: null };
  }
}
