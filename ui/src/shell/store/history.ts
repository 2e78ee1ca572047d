// A document's versions as a pure history: each step takes the versions as they are now and
// gives the new ones, so undo and redo can be tested without blobs, renderers or a store.
import type { BlobHandle } from '../../bridge';

/** Versions kept on each side of the current one. */
export const HISTORY_LIMIT = 12;

export interface Versions {
  /** Earlier versions, oldest first. */
  readonly past: readonly BlobHandle[];
  readonly current: BlobHandle;
  /** Versions undone, oldest first. */
  readonly future: readonly BlobHandle[];
}

/** The versions after a step, and the ones no longer in them. */
export interface StepResult {
  past: BlobHandle[];
  future: BlobHandle[];
  dropped: BlobHandle[];
}

/** A step, or null when the versions have moved on since it was asked for and it is void. */
export type HistoryStep = (versions: Versions) => StepResult | null;

/** The last `HISTORY_LIMIT` entries, and the ones that fell off the front. */
function keepLast(list: readonly BlobHandle[]): [kept: BlobHandle[], dropped: BlobHandle[]] {
  const cut = Math.max(0, list.length - HISTORY_LIMIT);
  return [list.slice(cut), list.slice(0, cut)];
}

/** A new version: the current one joins the past and whatever was undone is gone. */
export const pushStep: HistoryStep = ({ past, current, future }) => {
  const [kept, dropped] = keepLast([...past, current]);
  return { past: kept, future: [], dropped: [...dropped, ...future] };
};

/** Back to `entry`, the newest of the past, if it still is. */
export function undoStep(entry: BlobHandle): HistoryStep {
  return ({ past, current, future }) => {
    if (past.at(-1)?.id !== entry.id) return null;
    const [kept, dropped] = keepLast([...future, current]);
    return { past: past.slice(0, -1), future: kept, dropped };
  };
}

/** Forward to `entry`, the newest undone version, if it still is. */
export function redoStep(entry: BlobHandle): HistoryStep {
  return ({ past, current, future }) => {
    if (future.at(-1)?.id !== entry.id) return null;
    const [kept, dropped] = keepLast([...past, current]);
    return { past: kept, future: future.slice(0, -1), dropped };
  };
}
