import type { OutlineEntry, PageLabelRange, PageLink } from '../rendering';

/** Where following a link goes: a page of this document, an address outside, or nowhere. */
export type LinkTarget =
  { kind: 'page'; page: number; y: number | null } | { kind: 'external'; url: string } | null;

/** Schemes a link may hand to the desktop; anything else (file:, javascript:…) stays shut. */
const OPENABLE_SCHEMES = ['http:', 'https:', 'mailto:'];

export function linkTarget(link: PageLink, pageCount: number): LinkTarget {
  if (link.uri) {
    const scheme = /^([a-z][a-z0-9+.-]*:)/i.exec(link.uri.trim())?.[1]?.toLowerCase();
    return scheme && OPENABLE_SCHEMES.includes(scheme)
      ? { kind: 'external', url: link.uri.trim() }
      : null;
  }
  if (link.targetPage >= 0 && link.targetPage < pageCount) {
    return { kind: 'page', page: link.targetPage, y: link.targetY ?? null };
  }
  return null;
}

export interface OutlineNode {
  /** The entry's position in document order: a stable key and what the current mark names. */
  index: number;
  entry: OutlineEntry;
  children: OutlineNode[];
}

/**
 * The outline as a tree. An entry deeper than one level below the one before it (a damaged
 * outline) hangs under that one.
 */
export function buildOutlineTree(entries: readonly OutlineEntry[]): OutlineNode[] {
  const roots: OutlineNode[] = [];
  const path: OutlineNode[] = [];
  entries.forEach((entry, index) => {
    const node: OutlineNode = { index, entry, children: [] };
    const depth = Math.max(0, Math.min(entry.depth, path.length));
    path.length = depth;
    const parent = path[depth - 1];
    (parent ? parent.children : roots).push(node);
    path.push(node);
  });
  return roots;
}

/**
 * The entry the current page belongs to: of the entries on or before the page, the one on the
 * latest page, the last in document order among equals. −1 when none is.
 */
export function currentOutlineEntry(entries: readonly OutlineEntry[], page: number): number {
  let best = -1;
  entries.forEach((entry, index) => {
    if (entry.page < 0 || entry.page > page) return;
    if (best === -1 || entry.page >= (entries[best]?.page ?? -1)) best = index;
  });
  return best;
}

/** The indices of the entries above `index`, which must be open for it to show. */
export function outlineAncestors(entries: readonly OutlineEntry[], index: number): number[] {
  const ancestors: number[] = [];
  let depth = entries[index]?.depth ?? 0;
  for (let i = index - 1; i >= 0 && depth > 0; i -= 1) {
    const entryDepth = entries[i]?.depth ?? 0;
    if (entryDepth < depth) {
      ancestors.push(i);
      depth = entryDepth;
    }
  }
  return ancestors;
}

const ROMAN: [number, string][] = [
  [1000, 'm'],
  [900, 'cm'],
  [500, 'd'],
  [400, 'cd'],
  [100, 'c'],
  [90, 'xc'],
  [50, 'l'],
  [40, 'xl'],
  [10, 'x'],
  [9, 'ix'],
  [5, 'v'],
  [4, 'iv'],
  [1, 'i'],
];

function roman(value: number): string {
  let rest = value;
  let text = '';
  for (const [amount, letters] of ROMAN) {
    while (rest >= amount) {
      text += letters;
      rest -= amount;
    }
  }
  return text;
}

/** 1 → a, 26 → z, 27 → aa, 28 → bb: the letter repeats, as labels count. */
function letters(value: number): string {
  const letter = String.fromCharCode(97 + ((value - 1) % 26));
  return letter.repeat(Math.floor((value - 1) / 26) + 1);
}

/** The page's label, or null when the document has no labels for it. */
export function formatPageLabel(
  ranges: readonly PageLabelRange[],
  pageIndex: number,
): string | null {
  let range: PageLabelRange | undefined;
  for (const candidate of ranges) {
    if (candidate.startPage > pageIndex) break;
    range = candidate;
  }
  if (!range) return null;
  const value = range.firstNumber + (pageIndex - range.startPage);
  switch (range.style) {
    case 'D':
      return range.prefix + String(value);
    case 'r':
      return range.prefix + roman(value);
    case 'R':
      return range.prefix + roman(value).toUpperCase();
    case 'a':
      return range.prefix + letters(value);
    case 'A':
      return range.prefix + letters(value).toUpperCase();
    default:
      return range.prefix;
  }
}

/**
 * The page a typed entry names: a page number counted from 1, or else a page label (matched
 * without regard to case when no label matches exactly). Null when it names none.
 */
export function pageFromInput(
  text: string,
  pageCount: number,
  ranges: readonly PageLabelRange[] = [],
): number | null {
  const typed = text.trim();
  if (typed === '') return null;
  if (ranges.length > 0) {
    let folded: number | null = null;
    for (let page = 0; page < pageCount; page += 1) {
      const label = formatPageLabel(ranges, page);
      if (label === typed) return page;
      if (folded === null && label?.toLowerCase() === typed.toLowerCase()) folded = page;
    }
    if (folded !== null) return folded;
  }
  if (!/^\d+$/.test(typed)) return null;
  const number = Number(typed);
  return number >= 1 && number <= pageCount ? number - 1 : null;
}
