import type { NormRect } from '../../shell/rendering';

/** A point on a page as displayed, in fractions of its width and height from the top left. */
export interface NormPoint {
  nx: number;
  ny: number;
}

/** What the markup editor is for: adding to the page, signing it, or blacking parts out. */
export type MarkupMode = 'edit' | 'sign' | 'redact';

export type FontFamily = 'helvetica' | 'times' | 'courier';

/** What every item has: its id and its zero-based page. */
interface Placed {
  id: string;
  page: number;
}

export type TextItem = Placed & {
  kind: 'text';
  /** The text's top-left corner. */
  nx: number;
  ny: number;
  text: string;
  color: string;
  /** Points. */
  size: number;
  family: FontFamily;
};

export type PenItem = Placed & { kind: 'pen'; color: string; pts: NormPoint[] };

export type HighlightItem = Placed & NormRect & { kind: 'highlight'; color: string };

export type ImageItem = Placed & NormRect & { kind: 'image'; dataUrl: string };

export type BoxItem = Placed & NormRect & { kind: 'box' };

export type MarkupItem = TextItem | PenItem | HighlightItem | ImageItem | BoxItem;

/** The items that can be selected, moved and resized. */
export type FramedItem = ImageItem | BoxItem;

export function isFramed(item: MarkupItem): item is FramedItem {
  return item.kind === 'image' || item.kind === 'box';
}

let itemCounter = 0;

/** "m0", "m1", …: the counter lives as long as the page, so no id repeats within a run. */
export function nextItemId(): string {
  const id = `m${itemCounter}`;
  itemCounter += 1;
  return id;
}

export const TEXT_COLORS = ['#e03131', '#1971c2', '#2f9e44', '#f08c00', '#000000'] as const;
export const HIGHLIGHT_COLORS = ['#ffd43b', '#69db7c', '#f783ac', '#ffa94d', '#4dabf7'] as const;
export const DEFAULT_TEXT_COLOR = '#000000';
export const DEFAULT_HIGHLIGHT_COLOR = '#ffd43b';

export const DEFAULT_TEXT_SIZE = 14;
export const MIN_TEXT_SIZE = 6;
export const MAX_TEXT_SIZE = 200;

export interface FontChoice {
  id: FontFamily;
  label: string;
  /** How the text field shows the family before the PDF's standard font draws it. */
  css: string;
}

export const FONT_CHOICES: readonly FontChoice[] = [
  { id: 'helvetica', label: 'Helvetica', css: 'Helvetica, Arial, sans-serif' },
  { id: 'times', label: 'Times', css: '"Times New Roman", Times, serif' },
  { id: 'courier', label: 'Courier', css: '"Courier New", Courier, monospace' },
];

export const DEFAULT_FAMILY: FontFamily = 'helvetica';

export function fontCss(family: FontFamily): string {
  return FONT_CHOICES.find((choice) => choice.id === family)?.css ?? FONT_CHOICES[0]!.css;
}

/** Points. */
export const PEN_WIDTH = 2.2;
export const HIGHLIGHT_OPACITY = 0.35;
/** The rubber band while it is dragged. */
export const HIGHLIGHT_BAND_OPACITY = 0.3;
export const BOX_BAND_OPACITY = 0.85;

/** The size field's reading of what was typed: whole range 6…200, and nothing or 0 means 6. */
export function clampTextSize(entry: number): number {
  if (!Number.isFinite(entry) || entry === 0) return MIN_TEXT_SIZE;
  return Math.min(MAX_TEXT_SIZE, Math.max(MIN_TEXT_SIZE, entry));
}

export type MarkupTool = 'text' | 'pen' | 'highlight' | 'signature' | 'box';

export const TOOL_LABELS: Readonly<Record<MarkupTool, string>> = {
  text: 'Text',
  pen: 'Pen',
  highlight: 'Highlight',
  signature: 'Signature',
  box: 'Box',
};

/** Each mode's tools, the first one chosen when the mode begins. */
export const MODE_TOOLS: Readonly<Record<MarkupMode, readonly MarkupTool[]>> = {
  edit: ['text', 'pen', 'highlight'],
  sign: ['signature', 'text'],
  redact: ['box'],
};

export const MODE_TITLES: Readonly<Record<MarkupMode, string>> = {
  edit: 'Edit PDF',
  sign: 'Fill & sign',
  redact: 'Redact',
};

/** The kinds a mode's save writes; the others stay behind with the editor. */
export function savedByMode(mode: MarkupMode, item: MarkupItem): boolean {
  return mode === 'redact' ? item.kind === 'box' : item.kind !== 'box';
}
