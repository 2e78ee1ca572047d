import { parse, type Font } from 'opentype.js';

// One parse per program for as long as the program is kept.
const parsed = new WeakMap<Uint8Array, Font | null>();

function fontOf(program: Uint8Array): Font | null {
  if (parsed.has(program)) return parsed.get(program)!;
  let font: Font | null;
  try {
    const copy = program.slice().buffer;
    font = parse(copy);
  } catch (failure) {
    console.warn('[font program not parsed]', failure);
    font = null;
  }
  parsed.set(program, font);
  return font;
}

/**
 * Whether the program has a glyph for every character of `text`; undefined when it cannot be
 * parsed.
 */
export function hasEveryGlyph(program: Uint8Array, text: string): boolean | undefined {
  const font = fontOf(program);
  if (!font) return undefined;
  for (const character of text) {
    if (font.charToGlyphIndex(character) <= 0) return false;
  }
  return true;
}
