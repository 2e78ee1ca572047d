import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from 'react';
import type { BlobHandle } from '../../bridge/blobs';
import { cancelFind, findText, type MatchBox } from '../rendering';
import { logFailure } from '../../bridge/ipc';

/** Typing pauses this long before the document's text is searched. */
export const FIND_DELAY_MS = 250;

export interface FindState {
  open: boolean;
  term: string;
  results: readonly MatchBox[];
  /** The current match, −1 when there is none. */
  index: number;
  /** Goes up every time find is opened, so an open bar can take focus again. */
  openCount: number;
  /** A search for the current term has not answered yet. */
  searching: boolean;
}

const NO_RESULTS: readonly MatchBox[] = [];

/** The match `step` places away from `index`, wrapping round both ends; −1 with no matches. */
export function stepMatch(index: number, step: number, count: number): number {
  if (count <= 0) return -1;
  return (((index + step) % count) + count) % count;
}

/**
 * The find bar's counter: position and total, "Searching…" until the search for the term has
 * answered (a long document takes seconds), "No results", or nothing.
 */
export function findCountText(
  term: string,
  count: number,
  index: number,
  searching = false,
): string {
  if (count > 0) return `${index + 1} / ${count}`;
  if (term === '') return '';
  return searching ? 'Searching…' : 'No results';
}

export interface FindOptions {
  /** The active document's bytes, or null while no document is active. */
  pdf: BlobHandle | null;
  /** The active document's revision, or null while no document is active. */
  revision: number | null;
  /** The password the active document was opened with, when it needed one. */
  password?: string;
  /** Makes a page the viewer's scroll target. */
  onScrollTo: (pageIndex: number) => void;
  /** The text search; replaceable for tests. */
  search?: (pdf: BlobHandle, term: string, password?: string) => Promise<MatchBox[]>;
  /** Stops the document's running search; replaceable for tests. */
  cancel?: (pdf: BlobHandle) => void;
}

export interface FindController extends FindState {
  openFind(): void;
  setTerm(term: string): void;
  next(): void;
  previous(): void;
  /** Clears the term, the results and the index too; the shell also calls it on a revision change. */
  close(): void;
}

/**
 * Find in document: the state the shell keeps for the find bar and the viewer's highlights, and
 * the debounced search behind it. A search whose term, revision or open state has changed by the
 * time it answers is dropped.
 */
export function useFind({
  pdf,
  revision,
  password,
  onScrollTo,
  search = findText,
  cancel = cancelFind,
}: FindOptions): FindController {
  const [state, setState] = useState<FindState>({
    open: false,
    term: '',
    results: NO_RESULTS,
    index: -1,
    openCount: 0,
    searching: false,
  });
  // Key presses can come faster than renders; every change starts from the newest state.
  const stateRef = useRef(state);
  const update = useCallback((change: (previous: FindState) => FindState) => {
    stateRef.current = change(stateRef.current);
    setState(stateRef.current);
  }, []);

  const latest = useRef({ pdf, password, onScrollTo, search, cancel });
  useLayoutEffect(() => {
    latest.current = { pdf, password, onScrollTo, search, cancel };
  });

  const active = pdf !== null;
  const query = state.open && active ? state.term.trim() : '';
  useEffect(() => {
    if (query === '') return;
    let stale = false;
    let running: BlobHandle | null = null;
    const timer = setTimeout(() => {
      const { pdf: target, password: key, search: run } = latest.current;
      if (!target) return;
      running = target;
      run(target, query, key).then(
        (matches) => {
          running = null;
          if (stale) return;
          update((previous) => ({
            ...previous,
            results: matches,
            index: matches.length > 0 ? 0 : -1,
            searching: false,
          }));
          const first = matches[0];
          if (first) latest.current.onScrollTo(first.page);
        },
        (error: unknown) => {
          running = null;
          if (stale) return;
          logFailure(error);
          update((previous) => ({ ...previous, results: NO_RESULTS, index: -1, searching: false }));
        },
      );
    }, FIND_DELAY_MS);
    return () => {
      stale = true;
      clearTimeout(timer);
      // Nobody waits for this answer any more (new term, bar closed, tab gone): a search of a
      // long manual would otherwise hold one of the engine's threads until it ends.
      if (running) latest.current.cancel(running);
    };
    // The raw term is a dependency on purpose: any edit restarts the wait, even one that
    // leaves the trimmed query as it was.
  }, [query, state.term, state.open, revision, active, update]);

  const setTerm = useCallback(
    (term: string) =>
      update((previous) =>
        previous.term.trim() === term.trim()
          ? { ...previous, term }
          : { ...previous, term, results: NO_RESULTS, index: -1, searching: term.trim() !== '' },
      ),
    [update],
  );

  const openFind = useCallback(
    () => update((previous) => ({ ...previous, open: true, openCount: previous.openCount + 1 })),
    [update],
  );

  const close = useCallback(
    () =>
      update((previous) => ({
        open: false,
        term: '',
        results: NO_RESULTS,
        index: -1,
        openCount: previous.openCount,
        searching: false,
      })),
    [update],
  );

  const step = useCallback(
    (delta: number) => {
      const { results, index } = stateRef.current;
      if (results.length === 0) return;
      const nextIndex = stepMatch(index, delta, results.length);
      update((previous) => ({ ...previous, index: nextIndex }));
      const match = results[nextIndex];
      if (match) latest.current.onScrollTo(match.page);
    },
    [update],
  );
  const next = useCallback(() => step(1), [step]);
  const previous = useCallback(() => step(-1), [step]);

  return useMemo(
    () => ({ ...state, openFind, setTerm, next, previous, close }),
    [state, openFind, setTerm, next, previous, close],
  );
}

/**
 * Ctrl+F or Cmd+F opens find while `enabled`: the shell clears it while no document is active and
 * while an editor surface or the password notice is open.
 */
export function useFindShortcut(enabled: boolean, onOpen: () => void): void {
  const latest = useRef(onOpen);
  useLayoutEffect(() => {
    latest.current = onOpen;
  });
  useEffect(() => {
    if (!enabled) return;
    const onKeyDown = (event: KeyboardEvent) => {
      if (!(event.ctrlKey || event.metaKey) || event.key.toLowerCase() !== 'f') return;
      event.preventDefault();
      latest.current();
    };
    window.addEventListener('keydown', onKeyDown);
    return () => window.removeEventListener('keydown', onKeyDown);
  }, [enabled]);
}
