import type { PageText } from '../rendering';

/** One run of text placed over the page as displayed, in pixels. */
export interface LayerSpan {
  text: string;
  /** Where the run's baseline starts, and how long and tall it is. */
  x: number;
  baseline: number;
  width: number;
  fontSize: number;
  /** Radians, counter-clockwise as on the page. */
  angle: number;
  dir: 'ltr' | 'rtl';
  fontFamily: string;
}

export type LayerLine = LayerSpan[];

const RTL = /[\u0590-\u08ff\ufb1d-\ufdff\ufe70-\ufeff]/;
const STRONG = /[\p{L}]/u;

/** The direction of the first letter that has one; left to right when none does. */
export function textDirection(text: string): 'ltr' | 'rtl' {
  for (const ch of text) {
    if (RTL.test(ch)) return 'rtl';
    if (STRONG.test(ch)) return 'ltr';
  }
  return 'ltr';
}

/**
 * The page's runs as lines for a layer `displayWidth` pixels wide, in the engine's reading
 * order. A run that ends its line closes it; without any such marks each run is a line.
 */
export function layoutTextLayer(page: PageText, displayWidth: number): LayerLine[] {
  const scale = page.width > 0 ? displayWidth / page.width : 1;
  const lines: LayerLine[] = [];
  let line: LayerLine = [];
  const marked = page.spans.some((span) => span.endsLine);
  for (const span of page.spans) {
    if (span.str.length > 0) {
      // The run's box covers its glyphs: a right-to-left run starts at its right end, so its
      // ink begins before its origin.
      const start = span.inkStart ?? 0;
      const length = span.inkLength ?? span.width;
      line.push({
        text: span.str,
        x: (span.left + start * Math.cos(span.angle)) * scale,
        baseline: (span.top + span.fontSize - start * Math.sin(span.angle)) * scale,
        width: Math.abs(length) * scale,
        fontSize: span.fontSize * scale,
        angle: span.angle,
        dir: textDirection(span.str),
        fontFamily: page.styles[span.fontName]?.fontFamily ?? 'sans-serif',
      });
    }
    if ((span.endsLine || !marked) && line.length > 0) {
      lines.push(line);
      line = [];
    }
  }
  if (line.length > 0) lines.push(line);
  return lines;
}

/** Where a selection starts or ends: a run's text node (or an element) and an offset in it. */
interface Boundary {
  node: Node;
  offset: number;
}

/**
 * The text a selection covers in a layer, lines joined by line feeds: the runs are taken in the
 * layer's reading order whatever their places on screen, so a copy reads as the page does.
 * `runs` lists each line's run elements.
 */
export function selectedLayerText(runs: readonly (readonly Element[])[], range: Range): string {
  const parts: string[] = [];
  for (const line of runs) {
    let text = '';
    for (const run of line) {
      const node = run.firstChild;
      if (!node || !range.intersectsNode(node)) continue;
      const length = node.textContent?.length ?? 0;
      const start: Boundary = { node: range.startContainer, offset: range.startOffset };
      const end: Boundary = { node: range.endContainer, offset: range.endOffset };
      const from = start.node === node ? start.offset : 0;
      const to = end.node === node ? end.offset : length;
      text += (node.textContent ?? '').slice(from, to);
    }
    if (text.length > 0) parts.push(text);
  }
  return parts.join('\n');
}
