import { fitFontSize } from './fitting';
import { isChanged, wordKey, type EditLayout, type LayoutWord, type WordEdits } from './layout';

/** One changed word (or phrase) as the engine draws it over the page. */
export interface TextEditRecord {
  page: number;
  x0: number;
  x1: number;
  /** Carried along; the engine does not use it. */
  maxWidth?: number;
  top: number;
  bottom: number;
  size: number;
  color: string;
  font: string;
  /** "" draws only the cover. */
  text: string;
  bg?: string;
}

/** The width a new text would take in a word's place at a size. */
export type PredictedWidth = (word: LayoutWord, text: string, size: number) => number;

/**
 * A record per changed word, page by page in word order. A phrase's text is shrunk to fit up to
 * its right edge (never below 55 % of the size); a single word keeps its size.
 */
export function textEditRecords(
  layout: EditLayout,
  edits: WordEdits,
  predicted: PredictedWidth,
): TextEditRecord[] {
  const records: TextEditRecord[] = [];
  layout.pages.forEach((page, p) =>
    page.words.forEach((word, i) => {
      if (!isChanged(edits, p, i, word)) return;
      const edit = edits[wordKey(p, i)]!;
      const maxWidth = edit.x1 === undefined ? undefined : Math.max(edit.x1 - word.x0, 1);
      const size =
        maxWidth === undefined
          ? word.size
          : fitFontSize((s) => predicted(word, edit.text, s), word.size, maxWidth);
      const record: TextEditRecord = {
        page: p,
        x0: word.x0,
        x1: edit.x1 ?? word.x1,
        top: word.top,
        bottom: word.bottom,
        size,
        color: word.color,
        font: word.font,
        text: edit.text,
      };
      if (maxWidth !== undefined) record.maxWidth = maxWidth;
      if (edit.bg !== undefined) record.bg = edit.bg;
      records.push(record);
    }),
  );
  return records;
}
