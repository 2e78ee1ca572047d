import { describe, expect, it } from 'vitest';
import {
  commitRange,
  joinBackward,
  joinForward,
  mergedGroup,
  neighbourRange,
  rangeText,
  setRangeText,
  type BackgroundSampler,
} from './editing';
import type { WordEdits } from './layout';
import { PAGE_WORDS as WORDS } from './testWords';

const range = (from: number, to = from) => ({ page: 0, from, to });
const noPixels: BackgroundSampler = () => undefined;
/** A sampler that names the box it was asked about, to show which box was sampled. */
const boxSampler: BackgroundSampler = (_page, box) => `${box.x0}-${box.x1}/${box.bottom}`;

// "3 May 2024" retyped as one phrase over words 2…4.
const PHRASE: WordEdits = {
  '0:2': { text: '4 June 2025', x1: 222, bg: '#ffffff' },
  '0:3': { text: '' },
  '0:4': { text: '' },
};

describe('merged groups', () => {
  it.each([
    ['an unedited word alone', {}, 3, range(3)],
    ['the head of a retyped phrase takes the phrase', PHRASE, 2, range(2, 4)],
    ['a removed word takes its phrase', PHRASE, 4, range(2, 4)],
    ['a word after the phrase stays alone', PHRASE, 1, range(1)],
    [
      'a head whose edit ends at its own edge stays alone',
      { '0:2': { text: '4', x1: 165 }, '0:3': { text: '' } },
      3,
      range(3),
    ],
    [
      'a head running past its edge with no removed word after it stays alone',
      { '0:2': { text: '4 June', x1: 192 } },
      2,
      range(2),
    ],
    [
      'a phrase does not reach over to the next line',
      { '0:4': { text: '2025 Total', x1: 222.5 }, '0:5': { text: '' } },
      5,
      range(5),
    ],
  ])('%s', (_case, edits: WordEdits, index, expected) => {
    expect(mergedGroup(WORDS, edits, 0, index)).toEqual(expected);
  });
});

describe('setRangeText', () => {
  it('gives the first word the whole text up to the last edge and removes the others', () => {
    const edits = setRangeText(WORDS, {}, range(2, 4), '4 June 2025', boxSampler);
    expect(edits).toEqual({
      '0:2': { text: '4 June 2025', x1: 222, bg: '159-222/112' },
      '0:3': { text: '', bg: '169-192/112' },
      '0:4': { text: '', bg: '196-222/112' },
    });
    expect(rangeText(WORDS, edits, range(2, 4))).toBe('4 June 2025');
  });

  it('samples the range down to the lower of the first and last bottoms', () => {
    const words = [...WORDS];
    words[4] = { ...words[4]!, bottom: 115 };
    expect(setRangeText(words, {}, range(2, 4), 'x', boxSampler)['0:2']?.bg).toBe('159-222/115');
  });

  it('keeps the earlier backgrounds while the page has no pixels yet', () => {
    const before: WordEdits = {
      '0:2': { text: '3', bg: '#eeeeee' },
      '0:3': { text: 'May', bg: '#dddddd' },
    };
    expect(setRangeText(WORDS, before, range(2, 3), '4 June', noPixels)).toEqual({
      '0:2': { text: '4 June', x1: 192, bg: '#eeeeee' },
      '0:3': { text: '', bg: '#dddddd' },
    });
    expect(setRangeText(WORDS, {}, range(2), '4', noPixels)).toEqual({
      '0:2': { text: '4', x1: 165 },
    });
  });

  it('reads the field of a range with removed words skipped', () => {
    expect(rangeText(WORDS, PHRASE, range(1, 4))).toBe('dated 4 June 2025');
    expect(rangeText(WORDS, {}, range(0, 1))).toBe('Invoice dated');
  });
});

describe('keys in the edit field', () => {
  it.each([
    ['Tab goes to the next word', range(1), true, range(2)],
    ['and across lines', range(4), true, range(5)],
    ['Shift+Tab goes to the previous word', range(5), false, range(4)],
    ['the next word’s phrase becomes the range', range(1), true, range(2, 4)],
    ['nothing past the last word of the page', range(6), true, null],
    ['nothing before the first', range(0), false, null],
  ])('%s', (name, from, forward, expected) => {
    const edits = name.includes('phrase') ? PHRASE : {};
    expect(neighbourRange(WORDS, edits, from, forward)).toEqual(expected);
  });

  it('Backspace at the start joins the word before, with the caret at the joint', () => {
    expect(joinBackward(WORDS, {}, range(3), 'June')).toEqual({
      range: range(2, 3),
      text: '3June',
      caret: 1,
    });
    // A removed word joins with its empty text.
    expect(joinBackward(WORDS, PHRASE, range(4), '2025')).toEqual({
      range: range(3, 4),
      text: '2025',
      caret: 0,
    });
    expect(joinBackward(WORDS, {}, range(5), 'Total')).toBeNull();
    expect(joinBackward(WORDS, {}, range(0), 'Invoice')).toBeNull();
  });

  it('Delete at the end joins the word after', () => {
    expect(joinForward(WORDS, PHRASE, range(0), 'Bill')).toEqual({
      range: range(0, 1),
      text: 'Billdated',
      caret: 4,
    });
    expect(joinForward(WORDS, {}, range(4), '2024')).toBeNull();
    expect(joinForward(WORDS, {}, range(6), 'due')).toBeNull();
  });
});

describe('the overflow rule on commit', () => {
  // Each character 6 points wide: the word "May" (23 wide) fits three characters.
  const predicted = (_word: unknown, text: string) => text.length * 6;

  it('hands a single word that overflows its box the whole line', () => {
    const typed = setRangeText(WORDS, {}, range(3), 'September', noPixels);
    expect(commitRange(WORDS, typed, range(3), predicted, noPixels)).toEqual({
      '0:0': { text: 'Invoice dated 3 September 2024', x1: 222 },
      '0:1': { text: '' },
      '0:2': { text: '' },
      '0:3': { text: '' },
      '0:4': { text: '' },
    });
  });

  it.each([
    ['a text that fits', range(3), { '0:3': { text: 'Jun', x1: 192 } }],
    ['a phrase', range(2, 3), { '0:2': { text: '4 September', x1: 192 }, '0:3': { text: '' } }],
    ['a removed word', range(3), { '0:3': { text: '' } }],
    [
      'a word alone on its line',
      { page: 0, from: 0, to: 0 },
      { '0:0': { text: 'Everything you owe' } },
    ],
  ])('leaves %s as it is', (name, at, edits: WordEdits) => {
    const words = name.includes('alone') ? [WORDS[0]!] : WORDS;
    expect(commitRange(words, edits, at, predicted, noPixels)).toBe(edits);
  });
});
