import type { LayoutWord } from './layout';

function height(word: LayoutWord): number {
  return Math.max(word.bottom - word.top, 1);
}

/** Two words share a line when their centres are within half the taller one's height. */
export function onOneLine(a: LayoutWord, b: LayoutWord): boolean {
  const centreA = (a.top + a.bottom) / 2;
  const centreB = (b.top + b.bottom) / 2;
  return Math.abs(centreA - centreB) <= Math.max(height(a), height(b)) / 2;
}

/**
 * The first and last index of the line of word `index`: its neighbours in list order, as far as
 * each next one shares a line with the one before.
 */
export function lineOf(words: readonly LayoutWord[], index: number): { from: number; to: number } {
  let from = index;
  while (from > 0 && onOneLine(words[from - 1]!, words[from]!)) from -= 1;
  let to = index;
  while (to < words.length - 1 && onOneLine(words[to]!, words[to + 1]!)) to += 1;
  return { from, to };
}
