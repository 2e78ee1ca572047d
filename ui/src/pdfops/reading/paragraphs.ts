// How a page's extracted text becomes paragraphs in reading mode: an empty line (two or more line
// breaks in a row) ends a paragraph; a single line break is only where the page's line ran out.

const PARAGRAPH_BREAK = /(?:\r?\n){2,}/;
const LINE_BREAK = /[ \t]*(?:\r?\n[ \t]*)+/g;

/** The page's paragraphs, in order; an empty list for a page without text. */
export function paragraphsOf(text: string): string[] {
  return text
    .split(PARAGRAPH_BREAK)
    .map((part) => part.trim())
    .filter((part) => part !== '')
    .map((part) => part.replace(LINE_BREAK, ' '));
}
