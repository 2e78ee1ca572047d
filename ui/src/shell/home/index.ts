export { HomeScreen, type HomeScreenProps } from './HomeScreen';
export { folderHint, formatOpened, formatSize } from './formats';
export {
  createPreviewQueue,
  previewQueue,
  type PreviewQueue,
  type PreviewResult,
  type PreviewSource,
} from './previewQueue';
