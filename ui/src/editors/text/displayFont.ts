import { hasEveryGlyph } from './glyphCoverage';
import type { LayoutFonts, LayoutWord } from './layout';

/** A CSS font without its size. */
export interface DisplayFont {
  family: string;
  weight: 400 | 700;
  style: 'normal' | 'italic';
}

const PLAIN_SANS: DisplayFont = { family: 'sans-serif', weight: 400, style: 'normal' };

/**
 * How the web view shows `text` in the word's place: the word's own program when it has every
 * character, else its substitute with the font's weight and slant.
 */
export function displayFontFor(word: LayoutWord, text: string, fonts: LayoutFonts): DisplayFont {
  const font = fonts[word.font];
  if (!font) return PLAIN_SANS;
  if (font.loadable && font.bytes && hasEveryGlyph(font.bytes, text) === true) {
    return { family: font.css, weight: 400, style: 'normal' };
  }
  return {
    family: font.substituteCss,
    weight: font.bold ? 700 : 400,
    style: font.italic ? 'italic' : 'normal',
  };
}

export function cssFont(font: DisplayFont, sizePx: number): string {
  return `${font.style} ${font.weight} ${sizePx}px ${font.family || 'sans-serif'}`;
}
