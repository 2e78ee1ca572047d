// The rotate editor's turns with their own undo and redo, apart from the document's history:
// nothing reaches the document until the user saves.

export const HISTORY_LIMIT = 30;

export interface TurnHistory {
  /** Per page, 0, 90, 180 or 270 degrees clockwise. */
  readonly turns: readonly number[];
  /** Earlier states, oldest first. */
  readonly undo: readonly (readonly number[])[];
  /** Undone states, the next to redo last. */
  readonly redo: readonly (readonly number[])[];
}

export type TurnAction =
  | { type: 'turn-page'; page: number; by: number }
  | { type: 'turn-all'; by: number }
  | { type: 'reset' }
  | { type: 'undo' }
  | { type: 'redo' };

export function startHistory(pageCount: number): TurnHistory {
  return { turns: new Array<number>(pageCount).fill(0), undo: [], redo: [] };
}

const normalise = (degrees: number) => ((degrees % 360) + 360) % 360;

function change(history: TurnHistory, turns: readonly number[]): TurnHistory {
  return {
    turns,
    undo: [...history.undo, history.turns].slice(-HISTORY_LIMIT),
    redo: [],
  };
}

export function turnHistory(history: TurnHistory, action: TurnAction): TurnHistory {
  switch (action.type) {
    case 'turn-page':
      if (action.page < 0 || action.page >= history.turns.length) return history;
      return change(
        history,
        history.turns.map((turn, page) =>
          page === action.page ? normalise(turn + action.by) : turn,
        ),
      );
    case 'turn-all':
      return change(
        history,
        history.turns.map((turn) => normalise(turn + action.by)),
      );
    case 'reset':
      return change(
        history,
        history.turns.map(() => 0),
      );
    case 'undo': {
      const previous = history.undo.at(-1);
      if (!previous) return history;
      return {
        turns: previous,
        undo: history.undo.slice(0, -1),
        redo: [...history.redo, history.turns],
      };
    }
    case 'redo': {
      const next = history.redo.at(-1);
      if (!next) return history;
      return {
        turns: next,
        undo: [...history.undo, history.turns].slice(-HISTORY_LIMIT),
        redo: history.redo.slice(0, -1),
      };
    }
  }
}

export const isTurned = (turns: readonly number[]) => turns.some((turn) => turn !== 0);
