// The organize editor's page list with its own undo and redo, apart from the document's history:
// nothing reaches the document until the user saves.

/** Undo and redo together hold at most this many steps. */
export const HISTORY_LIMIT = 30;

export interface PageItem {
  /** "p" and the page's index when the editor set up; it follows the page through moves. */
  readonly id: string;
  /** The page's index in the document as it was when the editor opened. */
  readonly pageIndex: number;
  /** Clockwise turn to add on saving: 0, 90, 180 or 270. */
  readonly rotation: number;
}

export type PageList = readonly PageItem[];

export interface OrganizeHistory {
  readonly items: PageList;
  /** Earlier lists, oldest first. */
  readonly undo: readonly PageList[];
  /** Undone lists, the next to redo last. */
  readonly redo: readonly PageList[];
}

export type OrganizeAction =
  | { type: 'move'; position: number; by: -1 | 1 }
  | { type: 'rotate'; position: number }
  | { type: 'delete'; position: number }
  | { type: 'undo' }
  | { type: 'redo' };

export function startOrganize(pageCount: number): OrganizeHistory {
  const items = Array.from({ length: pageCount }, (_, pageIndex) => ({
    id: `p${pageIndex}`,
    pageIndex,
    rotation: 0,
  }));
  return { items, undo: [], redo: [] };
}

function change(history: OrganizeHistory, items: PageList): OrganizeHistory {
  return { items, undo: [...history.undo, history.items].slice(-HISTORY_LIMIT), redo: [] };
}

export function organizeHistory(history: OrganizeHistory, action: OrganizeAction): OrganizeHistory {
  const { items } = history;
  switch (action.type) {
    case 'move': {
      const from = action.position;
      const to = from + action.by;
      if (from < 0 || from >= items.length || to < 0 || to >= items.length) return history;
      const moved = [...items];
      [moved[from], moved[to]] = [moved[to]!, moved[from]!];
      return change(history, moved);
    }
    case 'rotate': {
      if (!items[action.position]) return history;
      return change(
        history,
        items.map((item, at) =>
          at === action.position ? { ...item, rotation: (item.rotation + 90) % 360 } : item,
        ),
      );
    }
    case 'delete':
      if (!items[action.position]) return history;
      return change(
        history,
        items.filter((_, at) => at !== action.position),
      );
    case 'undo': {
      const previous = history.undo.at(-1);
      if (!previous) return history;
      // A step only moves from one stack to the other, so the two stay within the limit.
      return { items: previous, undo: history.undo.slice(0, -1), redo: [...history.redo, items] };
    }
    case 'redo': {
      const next = history.redo.at(-1);
      if (!next) return history;
      return { items: next, undo: [...history.undo, items], redo: history.redo.slice(0, -1) };
    }
  }
}

/** The list differs from the document as it is: pages gone, out of order, or turned. */
export function isChanged(items: PageList, pageCount: number): boolean {
  return (
    items.length !== pageCount ||
    items.some((item, position) => item.pageIndex !== position || item.rotation !== 0)
  );
}
