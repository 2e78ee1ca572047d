export { FindBar, type FindBarProps } from './FindBar';
export {
  FIND_DELAY_MS,
  findCountText,
  stepMatch,
  useFind,
  useFindShortcut,
  type FindController,
  type FindOptions,
  type FindState,
} from './find';
export { FindHighlights, type FindHighlightsProps } from './FindHighlights';
export {
  displayedPageWidth,
  layoutColumn,
  measureViewport,
  nearestPage,
  pagesNearView,
  type ColumnLayout,
  type ReadingPosition,
  type ViewportBox,
} from './geometry';
export { PagePreview, type PagePreviewProps } from './PagePreview';
export { PageViewer, type PageViewerProps } from './PageViewer';
export { Thumbnails, type ThumbnailsProps } from './Thumbnails';
export { XfaNotice } from './XfaNotice';
