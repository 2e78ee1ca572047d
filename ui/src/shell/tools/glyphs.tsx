// Line drawings of the tool icons on a 24-unit grid. The icon frame supplies the stroke (1.75
// units, round caps and joins, no fill), so these are bare shapes.
import type { ReactElement } from 'react';
import type { ToolId } from '../../tools/descriptor';
import { findTool } from '../../tools/registry';

export const GLYPH_KEYS = [
  'document',
  'merge',
  'split',
  'organize',
  'rotate',
  'compress',
  'crop',
  'watermark',
  'numbers',
  'edit',
  'sign',
  'redact',
  'shield',
  'lock',
  'unlock',
  'ocr',
  'images',
  'scan',
  'ai',
  'extract',
  'remove',
  'reverse',
  'batch',
  'aloud',
  'reading',
  'bates',
  'stamp',
  'fill',
  'flatten',
] as const;

export type GlyphKey = (typeof GLYPH_KEYS)[number];

export type ToolIconKind =
  | { readonly kind: 'letters'; readonly letters: string }
  | { readonly kind: 'glyph'; readonly glyph: GlyphKey };

// Conversions read best as the file type they produce or consume.
const LETTERS: Partial<Readonly<Record<ToolId, string>>> = {
  'pdf-to-word': 'W',
  'word-to-pdf': 'W',
  'pdf-to-excel': 'X',
  'excel-to-pdf': 'X',
  'pdf-to-powerpoint': 'P',
  'powerpoint-to-pdf': 'P',
  'pdf-to-text': 'T',
  'pdf-to-jpg': 'JPG',
  'pdf-to-png': 'PNG',
};

const GLYPH_OF_TOOL: Partial<Readonly<Record<ToolId, GlyphKey>>> = {
  'merge-pdf': 'merge',
  'split-pdf': 'split',
  'organize-pdf': 'organize',
  'rotate-pdf': 'rotate',
  'compress-pdf': 'compress',
  'crop-pdf': 'crop',
  'watermark-pdf': 'watermark',
  'page-numbers': 'numbers',
  'edit-pdf': 'edit',
  'sign-pdf': 'sign',
  'redact-pdf': 'redact',
  'remove-metadata': 'shield',
  'protect-pdf': 'lock',
  'unlock-pdf': 'unlock',
  'ocr-pdf': 'ocr',
  'images-to-pdf': 'images',
  'scan-to-pdf': 'scan',
  'ask-pdf': 'ai',
  'extract-pages': 'extract',
  'delete-pages': 'remove',
  'reverse-pages': 'reverse',
  batch: 'batch',
  'read-aloud': 'aloud',
  reflow: 'reading',
  'bates-numbering': 'bates',
  'stamp-pdf': 'stamp',
  'fill-form': 'fill',
  'flatten-pdf': 'flatten',
};

/** What a tool's icon shows; any id that is not a tool gets the plain document. */
export function toolIconOf(id: string): ToolIconKind {
  // Through the lookup so that aliases draw like the tool they stand for.
  const tool = findTool(id);
  if (!tool) return { kind: 'glyph', glyph: 'document' };
  const letters = LETTERS[tool.id];
  if (letters !== undefined) return { kind: 'letters', letters };
  return { kind: 'glyph', glyph: GLYPH_OF_TOOL[tool.id] ?? 'document' };
}

/** Letter size and baseline inside the document outline: longer labels get smaller type. */
export function letterMetrics(letters: string): { fontSize: number; baseline: number } {
  const count = [...letters].length;
  if (count <= 1) return { fontSize: 9.5, baseline: 17.5 };
  if (count === 2) return { fontSize: 7.5, baseline: 16.5 };
  return { fontSize: 6, baseline: 16.5 };
}

/** A page with a folded top-right corner; the letter badges sit inside it. */
export const DOCUMENT_OUTLINE = (
  <>
    <path d="M14 3H6.5A1.5 1.5 0 0 0 5 4.5v15A1.5 1.5 0 0 0 6.5 21h11a1.5 1.5 0 0 0 1.5-1.5V8z" />
    <path d="M14 3v5h5" />
  </>
);

export const GLYPHS: Readonly<Record<GlyphKey, ReactElement>> = {
  document: (
    <>
      {DOCUMENT_OUTLINE}
      <path d="M8.5 13h7M8.5 16.5h5" />
    </>
  ),
  merge: (
    <>
      <path d="M6 3v4.5l6 5 6-5V3" />
      <path d="M12 12.5V21" />
      <path d="M8.5 17.5 12 21l3.5-3.5" />
    </>
  ),
  split: (
    <>
      <rect x="5" y="3" width="14" height="6.5" rx="1.5" />
      <rect x="5" y="14.5" width="14" height="6.5" rx="1.5" />
      <path d="M3 12h2M8 12h2M14 12h2M19 12h2" />
    </>
  ),
  organize: (
    <>
      <rect x="4" y="4" width="6.5" height="6.5" rx="1.25" />
      <rect x="13.5" y="4" width="6.5" height="6.5" rx="1.25" />
      <rect x="4" y="13.5" width="6.5" height="6.5" rx="1.25" />
      <rect x="13.5" y="13.5" width="6.5" height="6.5" rx="1.25" />
    </>
  ),
  rotate: (
    <>
      <path d="M19.5 13A7.5 7.5 0 1 1 17.3 6.7L19.5 9" />
      <path d="M19.5 4.5V9H15" />
    </>
  ),
  compress: (
    <>
      <path d="M12 3v6M9 6l3 3 3-3" />
      <path d="M12 21v-6M9 18l3-3 3 3" />
      <path d="M5 12h14" />
    </>
  ),
  crop: (
    <>
      <path d="M6.5 2.5v15h15" />
      <path d="M2.5 6.5h15v15" />
    </>
  ),
  watermark: (
    <>
      <path d="M12 3c3 4 6 7.2 6 11a6 6 0 0 1-12 0c0-3.8 3-7 6-11z" />
      <path d="M9.2 14.5a2.8 2.8 0 0 0 2.8 2.8" />
    </>
  ),
  numbers: (
    <>
      {DOCUMENT_OUTLINE}
      <path d="M10.5 10.5 9.5 18M14 10.5 13 18M8.5 12.75h6.5M8 15.75h6.5" />
    </>
  ),
  edit: (
    <>
      <path d="M4 20h4L19 9l-4-4L4 16z" />
      <path d="m13 7 4 4" />
    </>
  ),
  sign: (
    <>
      <path d="M3 16c2-3.5 4-8.5 5.5-8.5 1.6 0-.6 8 1.2 8 1.5 0 2.6-4 4.2-4 1.2 0 .6 2.6 2 2.6 1 0 2-.9 3.1-1.6" />
      <path d="M3 20.5h18" />
    </>
  ),
  redact: (
    <>
      <rect x="3" y="5" width="18" height="14" rx="2" />
      <path d="M6.5 9.5h11v5h-11z" />
      <path d="m9 9.5-2.5 2.5M13 9.5l-5 5M17 9.5l-5 5M17.5 12.5 15.5 14.5" />
    </>
  ),
  shield: (
    <>
      <path d="M12 3 19 6v5c0 4.6-3 8.6-7 10-4-1.4-7-5.4-7-10V6z" />
      <path d="m9 12 2 2 4-4" />
    </>
  ),
  lock: (
    <>
      <rect x="5" y="11" width="14" height="10" rx="2" />
      <path d="M8 11V7.5a4 4 0 0 1 8 0V11" />
      <path d="M12 15v2" />
    </>
  ),
  unlock: (
    <>
      <rect x="5" y="11" width="14" height="10" rx="2" />
      <path d="M8 11V7.5a4 4 0 0 1 7.8-1.2" />
      <path d="M12 15v2" />
    </>
  ),
  ocr: (
    <>
      <path d="M4 8V5.5A1.5 1.5 0 0 1 5.5 4H8M16 4h2.5A1.5 1.5 0 0 1 20 5.5V8" />
      <path d="M20 16v2.5a1.5 1.5 0 0 1-1.5 1.5H16M8 20H5.5A1.5 1.5 0 0 1 4 18.5V16" />
      <path d="M8 9h8M8 12h8M8 15h5" />
    </>
  ),
  images: (
    <>
      <rect x="3" y="5" width="18" height="14" rx="2" />
      <circle cx="8.5" cy="10" r="1.5" />
      <path d="m21 15.5-5-5L6 19" />
    </>
  ),
  scan: (
    <>
      <path d="M4 8h3l2-3h6l2 3h3a1 1 0 0 1 1 1v9a1 1 0 0 1-1 1H4a1 1 0 0 1-1-1V9a1 1 0 0 1 1-1z" />
      <circle cx="12" cy="13" r="3.5" />
    </>
  ),
  ai: (
    <>
      <path d="m11 3 1.8 5.2L18 10l-5.2 1.8L11 17l-1.8-5.2L4 10l5.2-1.8z" />
      <path d="M18.5 15v5M16 17.5h5" />
    </>
  ),
  extract: (
    <>
      <path d="M14 3H7a2 2 0 0 0-2 2v14a2 2 0 0 0 2 2h7" />
      <path d="M10 12h11M18 9l3 3-3 3" />
    </>
  ),
  remove: (
    <>
      <path d="M4 7h16" />
      <path d="M9 7V4.5h6V7" />
      <path d="m6 7 1 12a2 2 0 0 0 2 2h6a2 2 0 0 0 2-2l1-12" />
      <path d="M10 11v6M14 11v6" />
    </>
  ),
  reverse: (
    <>
      <path d="M8 20V4M5 7l3-3 3 3" />
      <path d="M16 4v16M13 17l3 3 3-3" />
    </>
  ),
  batch: (
    <>
      <path d="M7 7H5.5A1.5 1.5 0 0 0 4 8.5v11A1.5 1.5 0 0 0 5.5 21h9a1.5 1.5 0 0 0 1.5-1.5V18" />
      <rect x="8" y="3" width="12" height="15" rx="1.5" />
      <path d="M11 8h6M11 11.5h6M11 15h3" />
    </>
  ),
  aloud: (
    <>
      <path d="M4 9h3.5L12 5v14l-4.5-4H4z" />
      <path d="M15.5 9.5a3.5 3.5 0 0 1 0 5M18 7a7 7 0 0 1 0 10" />
    </>
  ),
  reading: (
    <>
      <path d="M12 6.5C10 5 7 4.5 4 4.5v14c3 0 6 .5 8 2 2-1.5 5-2 8-2v-14c-3 0-6 .5-8 2z" />
      <path d="M12 6.5v14" />
    </>
  ),
  bates: (
    <>
      {DOCUMENT_OUTLINE}
      <rect x="8" y="14" width="8" height="4" rx="1" />
      <path d="M8.5 10.5h4" />
    </>
  ),
  stamp: (
    <>
      <path d="M9.5 12V8.5a2.5 2.5 0 1 1 5 0V12" />
      <path d="M4.5 12h15v4h-15z" />
      <path d="M6 20h12" />
    </>
  ),
  fill: (
    <>
      <rect x="3" y="7.5" width="18" height="9" rx="2" />
      <path d="M8 10v4M6.5 10h3M6.5 14h3" />
    </>
  ),
  flatten: (
    <>
      <path d="m12 4 8 4-8 4-8-4z" />
      <path d="m4 12 8 4 8-4" />
      <path d="m4 16 8 4 8-4" />
    </>
  ),
};
