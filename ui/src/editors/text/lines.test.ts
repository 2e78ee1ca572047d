import { describe, expect, it } from 'vitest';
import { lineOf, onOneLine } from './lines';
import { PAGE_WORDS, word } from './testWords';

describe('lines', () => {
  it.each([
    ['the same top', word('a', 0, 5, 100), word('b', 6, 9, 100), true],
    ['centres half the taller height apart', word('a', 0, 5, 100), word('b', 6, 9, 106), true],
    ['centres further apart', word('a', 0, 5, 100), word('b', 6, 9, 106.5), false],
    [
      'a tall word reaching a small one',
      word('A', 0, 5, 100, { bottom: 140 }),
      word('b', 6, 9, 125),
      true,
    ],
    [
      'flat words measured as 1 high',
      word('-', 0, 5, 100, { bottom: 100 }),
      word('-', 6, 9, 100.6, { bottom: 100.6 }),
      false,
    ],
  ])('%s: %s', (_case, a, b, expected) => {
    expect(onOneLine(a, b)).toBe(expected);
    expect(onOneLine(b, a)).toBe(expected);
  });

  it.each([
    [0, { from: 0, to: 4 }],
    [3, { from: 0, to: 4 }],
    [5, { from: 5, to: 6 }],
    [6, { from: 5, to: 6 }],
  ])('word %i lies on the line %o', (index, line) => {
    expect(lineOf(PAGE_WORDS, index)).toEqual(line);
  });

  it('follows neighbours in list order only', () => {
    // The third word shares the first's line but comes after a word on another line.
    const words = [word('a', 0, 5, 100), word('b', 0, 5, 200), word('c', 10, 15, 100)];
    expect(lineOf(words, 0)).toEqual({ from: 0, to: 0 });
    expect(lineOf(words, 2)).toEqual({ from: 2, to: 2 });
  });
});
