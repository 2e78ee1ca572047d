// Words for the text editor's tests, laid out as a page prints them.
import type { LayoutWord } from './layout';

/** A word of 12 pt type, `top` from the top of the page. */
export function word(
  text: string,
  x0: number,
  x1: number,
  top = 100,
  extra: Partial<LayoutWord> = {},
): LayoutWord {
  return { text, x0, x1, top, bottom: top + 12, size: 12, color: '#000000', font: 'F1', ...extra };
}

/** "Invoice dated 3 May 2024" on one line, then "Total due" on the next. */
export const PAGE_WORDS: LayoutWord[] = [
  word('Invoice', 72, 120),
  word('dated', 124, 155),
  word('3', 159, 165),
  word('May', 169, 192),
  word('2024', 196, 222),
  word('Total', 72, 100, 120),
  word('due', 104, 125, 120),
];
