export {
  loadRenderingEngine,
  openDocumentRenderer,
  PdfPasswordError,
  type DocumentRenderer,
} from './renderer';
export { RENDER_PRIORITY, type RenderRequest } from './renderQueue';
export {
  cancelFind,
  extractText,
  findText,
  measureContentBounds,
  renderAllPages,
  renderFirstPagePreview,
  type FirstPagePreview,
  type RenderedPage,
} from './pages';
export type {
  DocumentNavigation,
  MatchBox,
  NormRect,
  OutlineEntry,
  PageLabelRange,
  PageLabelStyle,
  PageLink,
  PageMetrics,
  PageText,
  TextExtraction,
  TextSpan,
} from './types';
