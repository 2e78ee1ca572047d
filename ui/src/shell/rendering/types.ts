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
