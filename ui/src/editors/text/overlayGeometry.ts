import type { LayoutWord, WordEdit } from './layout';

/** Where a box sits over the displayed page, in pixels. */
export interface PixelBox {
  left: number;
  top: number;
  width: number;
  height: number;
}

/** The smallest height of a box, so that tiny print stays clickable. */
const MIN_HEIGHT = 8;

function centredHeight(top: number, bottom: number, size: number, scale: number) {
  const height = Math.max((bottom - top) * scale, size * scale, MIN_HEIGHT);
  return { top: ((top + bottom) / 2) * scale - height / 2, height };
}

/**
 * A word's box at display scale `scale` (displayed width ÷ layout width): as wide as the word, or
 * for a changed word as far as its edit may run, and at least as tall as its size.
 */
export function wordBox(word: LayoutWord, edit: WordEdit | undefined, scale: number): PixelBox {
  const vertical = centredHeight(word.top, word.bottom, word.size, scale);
  const changed = edit !== undefined && edit.text !== word.text;
  const width = changed
    ? Math.max(((edit.x1 ?? word.x1) - word.x0) * scale, 1)
    : Math.max((word.x1 - word.x0) * scale, 2);
  return { left: word.x0 * scale, width, ...vertical };
}

/** The edit field over the words `first` to `last`, with room for the caret. */
export function fieldBox(first: LayoutWord, last: LayoutWord, scale: number): PixelBox {
  const bottom = Math.max(first.bottom, last.bottom);
  return {
    left: first.x0 * scale,
    width: Math.max((last.x1 - first.x0) * scale + 10, 44),
    ...centredHeight(first.top, bottom, first.size, scale),
  };
}
