export {
  loadRenderingEngine,
  openDocumentRenderer,
  PdfPasswordError,
  type DocumentRenderer,
} from './renderer';
export {
  extractText,
  findText,
  measureContentBounds,
  renderAllPages,
  renderFirstPagePreview,
  type FirstPagePreview,
  type RenderedPage,
} from './pages';
export type { MatchBox, NormRect, PageMetrics, PageText, TextExtraction, TextSpan } from './types';
