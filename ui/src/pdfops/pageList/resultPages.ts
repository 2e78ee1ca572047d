import { parsePageList } from '../pageLists';

export type PageListMode = 'extract' | 'delete';

export interface PageListOutcome {
  /** The pages typed, ascending, 0-based. */
  selected: number[];
  /** The pages the new document keeps, in document order. */
  result: number[];
}

/** Extract keeps the pages typed; delete keeps every other page. */
export function pageListOutcome(
  mode: PageListMode,
  text: string,
  count: number | null,
): PageListOutcome {
  if (count === null) return { selected: [], result: [] };
  const selected = parsePageList(text, count);
  if (mode === 'extract') return { selected, result: selected };
  const chosen = new Set(selected);
  const result: number[] = [];
  for (let page = 0; page < count; page += 1) if (!chosen.has(page)) result.push(page);
  return { selected, result };
}
