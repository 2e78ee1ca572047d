// These run on every keystroke and must agree with the engine's own reading of the same text,
// which shares a table of cases with the tests here.

export type SplitMode = 'ranges' | 'every' | 'each';

/** One output file of a split: "a" or "a-b" (1-based) and its 0-based, ascending pages. */
export interface SplitPart {
  label: string;
  indices: number[];
}

// ASCII only, as the engine reads the text byte by byte.
const SPACE = '[ \\t\\n\\v\\f\\r]';
const ITEM = new RegExp(`^([0-9]+)(?:${SPACE}*-${SPACE}*([0-9]+))?$`);
const EDGE_SPACE = new RegExp(`^${SPACE}+|${SPACE}+$`, 'g');

/** Each well-formed "a" or "a-b" item as [low, high], typed order kept; others dropped. */
function readItems(text: string): [number, number][] {
  const items: [number, number][] = [];
  for (const raw of text.split(',')) {
    const match = ITEM.exec(raw.replace(EDGE_SPACE, ''));
    if (!match) continue;
    const first = Number(match[1]);
    const second = match[2] === undefined ? first : Number(match[2]);
    items.push([Math.min(first, second), Math.max(first, second)]);
  }
  return items;
}

function part(first: number, last: number): SplitPart {
  const indices: number[] = [];
  for (let page = first; page <= last; page += 1) indices.push(page - 1);
  return { label: first === last ? `${first}` : `${first}-${last}`, indices };
}

export function planSplit(
  mode: SplitMode,
  count: number,
  text: string,
  perFile: number,
): SplitPart[] {
  if (!(count >= 1)) return [];
  switch (mode) {
    case 'each': {
      const parts: SplitPart[] = [];
      for (let page = 1; page <= count; page += 1) parts.push(part(page, page));
      return parts;
    }
    case 'every': {
      const size = Math.floor(perFile);
      const n = size >= 1 ? size : 1;
      const parts: SplitPart[] = [];
      for (let start = 1; start <= count; start += n) {
        parts.push(part(start, Math.min(start + n - 1, count)));
      }
      return parts;
    }
    case 'ranges': {
      const clamp = (page: number) => Math.min(Math.max(page, 1), count);
      return readItems(text).map(([low, high]) => part(clamp(low), clamp(high)));
    }
  }
}

/** The 0-based pages a list like "1-3, 5" names: ascending, unique, outside 1…count dropped. */
export function parsePageList(text: string, count: number): number[] {
  const pages = new Set<number>();
  for (const [low, high] of readItems(text)) {
    const last = Math.min(high, count);
    for (let page = Math.max(low, 1); page <= last; page += 1) pages.add(page - 1);
  }
  return [...pages].sort((a, b) => a - b);
}
