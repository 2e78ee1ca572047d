import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';
import { parsePageList, planSplit, type SplitMode } from './pageLists';

// The engine's tests read the same file, so both implementations are held to one table.
interface PageListCases {
  planSplit: {
    mode: SplitMode;
    count: number;
    text: string;
    perFile: number;
    parts: [string, number[]][];
  }[];
  parsePageList: { text: string; count: number; pages: number[] }[];
}

// A path, not a URL object: the test environment's URL class is not the one node's fs accepts.
const here = dirname(fileURLToPath(import.meta.url));
const cases = JSON.parse(
  readFileSync(join(here, '../../../engine/tests/data/page_list_cases.json'), 'utf8'),
) as PageListCases;

describe('planSplit', () => {
  it.each(cases.planSplit)(
    '$mode of $count pages with "$text" / $perFile',
    ({ mode, count, text, perFile, parts }) => {
      const planned = planSplit(mode, count, text, perFile);
      expect(planned.map((p) => [p.label, p.indices])).toEqual(parts);
    },
  );

  it('keeps a huge range to the document instead of walking the typed numbers', () => {
    expect(planSplit('ranges', 3, '2-99999999999999999999', 1)).toEqual([
      { label: '2-3', indices: [1, 2] },
    ]);
    expect(planSplit('every', 2, '', Number.NaN)).toEqual([
      { label: '1', indices: [0] },
      { label: '2', indices: [1] },
    ]);
  });
});

describe('parsePageList', () => {
  it.each(cases.parsePageList)('"$text" of $count pages', ({ text, count, pages }) => {
    expect(parsePageList(text, count)).toEqual(pages);
  });

  it('drops pages beyond the document without walking the typed numbers', () => {
    expect(parsePageList('4-99999999999999999999, 2', 5)).toEqual([1, 3, 4]);
  });
});
