/** One page's size: pixels at the renderer's base width, points as the page is displayed. */
export interface PageMetrics {
  wPx: number;
  hPx: number;
  wPt: number;
  hPt: number;
}

/** A rectangle as fractions of the page's displayed width and height, from the top left. */
export interface NormRect {
  nx: number;
  ny: number;
  nw: number;
  nh: number;
}

export type MatchBox = { page: number } & NormRect;

/** A run of text on one line, in pixels at the extraction width, from the top left. */
export interface TextSpan {
  str: string;
  left: number;
  top: number;
  width: number;
  fontSize: number;
  /** Radians. */
  angle: number;
  fontName: string;
  /** The last run of its line. */
  endsLine?: boolean;
  /**
   * Where the glyphs lie along the baseline from the origin: they start `inkStart` px along it
   * (below 0 for a right-to-left run, which starts at its right end) and run `inkLength` px.
   */
  inkStart?: number;
  inkLength?: number;
}

export interface PageText {
  width: number;
  height: number;
  spans: TextSpan[];
  text: string;
  /** Font name → the generic family to draw it with. */
  styles: Record<string, { fontFamily: string }>;
}

export interface TextExtraction {
  pages: PageText[];
  fullText: string;
}

/**
 * A link area on a page. An internal link leads to `targetPage` (0-based; −1 for none) and, when
 * its destination says so, to `targetY` down that page (0 top … 1 bottom); an external one
 * carries its address in `uri`.
 */
export interface PageLink {
  rect: NormRect;
  targetPage: number;
  targetY?: number;
  uri: string;
}

/** A bookmark, in document order with its nesting depth (0 at the top). */
export interface OutlineEntry {
  title: string;
  depth: number;
  /** 0-based; −1 when the entry leads nowhere inside the document. */
  page: number;
  uri: string;
  open: boolean;
}

/** Numbering style of a label range: decimal, roman, letters, or '' for the prefix alone. */
export type PageLabelStyle = '' | 'D' | 'R' | 'r' | 'A' | 'a';

/** From `startPage` on, pages are labelled `prefix` + a number counted from `firstNumber`. */
export interface PageLabelRange {
  startPage: number;
  style: PageLabelStyle;
  prefix: string;
  firstNumber: number;
}

/** What the reader moves around with, read once per revision. */
export interface DocumentNavigation {
  outline: OutlineEntry[];
  pageLabels: PageLabelRange[];
}
