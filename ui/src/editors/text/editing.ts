// The rules by which typing, keys and clicks change the word edits and the editing range. They
// take what they need from outside (background samples, measured widths) as functions, so that
// they stay plain data in, data out.
import {
  currentText,
  wordKey,
  type EditingRange,
  type LayoutWord,
  type WordEdit,
  type WordEdits,
} from './layout';
import { lineOf, onOneLine } from './lines';

/** A box on a page, in layout units. */
export interface LayoutBox {
  x0: number;
  top: number;
  x1: number;
  bottom: number;
}

/** The background colour around a box of a page; none while the page's pixels are missing. */
export type BackgroundSampler = (page: number, box: LayoutBox) => string | undefined;

function isRemoved(edits: WordEdits, page: number, index: number): boolean {
  return edits[wordKey(page, index)]?.text === '';
}

/**
 * The words that a click on word `index` takes up again: the phrase it was retyped into (the
 * head word whose edit runs past its own right edge, and the removed words after it), else the
 * word alone.
 */
export function mergedGroup(
  words: readonly LayoutWord[],
  edits: WordEdits,
  page: number,
  index: number,
): EditingRange {
  const alone = { page, from: index, to: index };
  const line = lineOf(words, index);
  let head = index;
  while (head > line.from && isRemoved(edits, page, head)) head -= 1;
  const headEdit = edits[wordKey(page, head)];
  if (headEdit?.x1 === undefined || !(headEdit.x1 > words[head]!.x1)) return alone;
  let last = head;
  while (last < line.to && isRemoved(edits, page, last + 1)) last += 1;
  return last > head ? { page, from: head, to: last } : alone;
}

/** The range's words as they read now, removed ones left out, joined by blanks. */
export function rangeText(
  words: readonly LayoutWord[],
  edits: WordEdits,
  range: EditingRange,
): string {
  const texts: string[] = [];
  for (let i = range.from; i <= range.to; i += 1) {
    const text = currentText(edits, range.page, i, words[i]!);
    if (text !== '') texts.push(text);
  }
  return texts.join(' ');
}

/**
 * The edits once the field over `range` holds `text`: the first word carries the whole text up
 * to the last word's right edge, the others are removed; each keeps a background.
 */
export function setRangeText(
  words: readonly LayoutWord[],
  edits: WordEdits,
  range: EditingRange,
  text: string,
  sample: BackgroundSampler,
): WordEdits {
  const { page, from, to } = range;
  const first = words[from]!;
  const last = words[to]!;
  const next: Record<string, WordEdit> = { ...edits };
  const firstKey = wordKey(page, from);
  const box = {
    x0: first.x0,
    top: first.top,
    x1: last.x1,
    bottom: Math.max(first.bottom, last.bottom),
  };
  next[firstKey] = withBackground({ text, x1: last.x1 }, sample(page, box) ?? edits[firstKey]?.bg);
  for (let i = from + 1; i <= to; i += 1) {
    const key = wordKey(page, i);
    const word = words[i]!;
    next[key] = withBackground(
      { text: '' },
      edits[key]?.bg ??
        sample(page, { x0: word.x0, top: word.top, x1: word.x1, bottom: word.bottom }),
    );
  }
  return next;
}

function withBackground(edit: WordEdit, bg: string | undefined): WordEdit {
  return bg === undefined ? edit : { ...edit, bg };
}

/** Where Tab or an arrow leads: the merged group of the next or previous word, if any. */
export function neighbourRange(
  words: readonly LayoutWord[],
  edits: WordEdits,
  range: EditingRange,
  forward: boolean,
): EditingRange | null {
  const target = forward ? range.to + 1 : range.from - 1;
  if (target < 0 || target >= words.length) return null;
  return mergedGroup(words, edits, range.page, target);
}

/** A range grown by a neighbouring word, with the field's new text and the caret at the joint. */
export interface Join {
  range: EditingRange;
  text: string;
  caret: number;
}

/**
 * Backspace at the start of the field: the word before joins the range, its text directly
 * before the field's. Null when that word is on another line or there is none.
 */
export function joinBackward(
  words: readonly LayoutWord[],
  edits: WordEdits,
  range: EditingRange,
  value: string,
): Join | null {
  const before = range.from - 1;
  if (before < 0 || !onOneLine(words[before]!, words[range.from]!)) return null;
  const joined = currentText(edits, range.page, before, words[before]!);
  return { range: { ...range, from: before }, text: joined + value, caret: joined.length };
}

/** Delete at the end of the field: the same with the word after the range. */
export function joinForward(
  words: readonly LayoutWord[],
  edits: WordEdits,
  range: EditingRange,
  value: string,
): Join | null {
  const after = range.to + 1;
  if (after >= words.length || !onOneLine(words[range.to]!, words[after]!)) return null;
  const joined = currentText(edits, range.page, after, words[after]!);
  return { range: { ...range, to: after }, text: value + joined, caret: value.length };
}

/**
 * The edits once the range is committed: a single word whose new text would overflow its box,
 * on a line of several words, takes the whole line to run in.
 */
export function commitRange(
  words: readonly LayoutWord[],
  edits: WordEdits,
  range: EditingRange,
  predictedWidth: (word: LayoutWord, text: string) => number,
  sample: BackgroundSampler,
): WordEdits {
  if (range.from !== range.to) return edits;
  const word = words[range.from]!;
  const text = currentText(edits, range.page, range.from, word);
  if (text === '' || !(predictedWidth(word, text) > word.x1 - word.x0)) return edits;
  const line = lineOf(words, range.from);
  if (line.from === line.to) return edits;
  const whole = { page: range.page, ...line };
  return setRangeText(words, edits, whole, rangeText(words, edits, whole), sample);
}
