import { describe, expect, it } from 'vitest';
import type { EditLayout, WordEdits } from './layout';
import { textEditRecords } from './records';
import { PAGE_WORDS, word } from './testWords';

const LAYOUT: EditLayout = {
  pages: [
    { width: 612, height: 792, words: PAGE_WORDS },
    { width: 612, height: 792, words: [word('Page', 72, 100, 700, { color: '#333333' })] },
  ],
  fonts: {},
};

// 5 points per character at 12 pt, in proportion at other sizes.
const predicted = (_word: unknown, text: string, size: number) => (text.length * 5 * size) / 12;

describe('text edit records', () => {
  it('has one record per changed word, page by page in word order', () => {
    const edits: WordEdits = {
      '1:0': { text: 'Sheet', x1: 100, bg: '#fafafa' },
      '0:6': { text: 'owed', x1: 125 },
      '0:0': { text: 'Invoice' },
    };
    expect(textEditRecords(LAYOUT, edits, predicted)).toEqual([
      {
        page: 0,
        x0: 104,
        x1: 125,
        maxWidth: 21,
        top: 120,
        bottom: 132,
        size: 12,
        color: '#000000',
        font: 'F1',
        text: 'owed',
      },
      {
        page: 1,
        x0: 72,
        x1: 100,
        maxWidth: 28,
        top: 700,
        bottom: 712,
        size: 12,
        color: '#333333',
        font: 'F1',
        text: 'Sheet',
        bg: '#fafafa',
      },
    ]);
  });

  it('shrinks a phrase to its width, not below 55 %, and covers removed words', () => {
    const edits: WordEdits = {
      '0:2': { text: '14 September 2025', x1: 222 },
      '0:3': { text: '' },
      '0:4': { text: '' },
    };
    const records = textEditRecords(LAYOUT, edits, predicted);
    // 17 characters make 85 points at 12 pt; the phrase has 63.
    expect(records[0]).toMatchObject({ x0: 159, x1: 222, maxWidth: 63, text: '14 September 2025' });
    expect(records[0]!.size).toBeCloseTo((12 * 63) / 85, 10);
    expect(records.slice(1).map((r) => [r.x0, r.x1, r.text, r.maxWidth])).toEqual([
      [169, 192, '', undefined],
      [196, 222, '', undefined],
    ]);
    const squeezed = textEditRecords(
      LAYOUT,
      { '0:2': { text: 'a'.repeat(60), x1: 222 } },
      predicted,
    );
    expect(squeezed[0]!.size).toBeCloseTo(6.6, 10);
  });

  it('keeps a removed word’s own edge and draws no text for it', () => {
    const records = textEditRecords(LAYOUT, { '0:1': { text: '', bg: '#ffffff' } }, predicted);
    expect(records).toEqual([
      {
        page: 0,
        x0: 124,
        x1: 155,
        top: 100,
        bottom: 112,
        size: 12,
        color: '#000000',
        font: 'F1',
        text: '',
        bg: '#ffffff',
      },
    ]);
  });
});
