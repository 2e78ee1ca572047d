import { cssFont, displayFontFor, type DisplayFont } from './displayFont';
import type { LayoutFonts, LayoutWord } from './layout';

/** The width of a text in a font at a pixel size. */
export type TextMeasure = (text: string, font: DisplayFont, sizePx: number) => number;

let measuringContext: CanvasRenderingContext2D | null | undefined;

/** Measures with one canvas for the whole run. A web view without canvas text measures 0. */
export const measureWithCanvas: TextMeasure = (text, font, sizePx) => {
  if (measuringContext === undefined) {
    measuringContext = document.createElement('canvas').getContext('2d');
  }
  if (!measuringContext) return 0;
  measuringContext.font = cssFont(font, sizePx);
  return measuringContext.measureText(text).width;
};

/**
 * The width `text` would take in the word's place at `size`: measured in the font it is shown
 * with, times how much wider the printed word is than that font makes it.
 */
export function predictedWidth(
  measure: TextMeasure,
  fonts: LayoutFonts,
  word: LayoutWord,
  text: string,
  size: number,
): number {
  const font = displayFontFor(word, text, fonts);
  const printed = measure(word.text, font, word.size);
  const ratio = printed === 0 ? 1 : (word.x1 - word.x0) / printed;
  return measure(text, font, size) * ratio;
}
