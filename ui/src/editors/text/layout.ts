// The words the API server found on each page, and what the user has made of them. Lengths are
// PDF points from the top-left corner of the page, as the server measures them.

export interface LayoutWord {
  text: string;
  x0: number;
  x1: number;
  top: number;
  bottom: number;
  size: number;
  /** "#rrggbb" or "#rgb". */
  color: string;
  /** Key into the layout's fonts. */
  font: string;
}

export interface LayoutPage {
  width: number;
  height: number;
  /** In reading order; a word's index here is its identity. */
  words: LayoutWord[];
}

export interface FontDescription {
  /** CSS family list for when the program itself cannot be shown. */
  substitute?: string;
  loadable?: boolean;
  /** The font program, base64. */
  data?: string;
  bold?: boolean;
  italic?: boolean;
}

export interface EditLayout {
  pages: LayoutPage[];
  fonts: Record<string, FontDescription>;
}

/** A font of the layout as the web view shows it. */
export interface LayoutFont {
  /** The family list to display with. */
  css: string;
  substituteCss: string;
  loadable: boolean;
  /** The decoded program, only when it loaded. */
  bytes?: Uint8Array;
  bold: boolean;
  italic: boolean;
}

export type LayoutFonts = Record<string, LayoutFont>;

/** What the user made of one word; keyed by `wordKey`. */
export interface WordEdit {
  /** The new text; "" when the word was taken into the one before it. */
  text: string;
  /** Background colour sampled around the word or phrase. */
  bg?: string;
  /** The right edge up to which the new text may run. */
  x1?: number;
}

export type WordEdits = Readonly<Record<string, WordEdit>>;

/** The words `from` to `to` (inclusive) that the edit field covers. */
export interface EditingRange {
  page: number;
  from: number;
  to: number;
}

/** Where a drag over words began, and the word under the pointer now. */
export interface DragSelection {
  page: number;
  anchor: number;
  head: number;
}

export function wordKey(page: number, index: number): string {
  return `${page}:${index}`;
}

/** The word's text as it stands: its edit's, else as printed. */
export function currentText(edits: WordEdits, page: number, index: number, word: LayoutWord) {
  return edits[wordKey(page, index)]?.text ?? word.text;
}

/** The word has an edit whose text differs from the printed one. */
export function isChanged(edits: WordEdits, page: number, index: number, word: LayoutWord) {
  const edit = edits[wordKey(page, index)];
  return edit !== undefined && edit.text !== word.text;
}

/** How many words have changed, over the whole document. */
export function changedCount(layout: EditLayout, edits: WordEdits): number {
  let count = 0;
  for (const [key, edit] of Object.entries(edits)) {
    const [page, index] = key.split(':').map(Number);
    const word = layout.pages[page!]?.words[index!];
    if (word && edit.text !== word.text) count += 1;
  }
  return count;
}

/** A layout in which no page has a word: a scan without a text layer. */
export function hasNoWords(layout: EditLayout): boolean {
  return layout.pages.every((page) => page.words.length === 0);
}
