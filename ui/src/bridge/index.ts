export {
  invoke,
  invokeBlob,
  invokeBytes,
  invokeBytesJson,
  listen,
  logFailure,
  HOST_UNAVAILABLE,
} from './ipc';
export { EngineError, invokeEngine, invokeEngineBlob, type EngineErrorKind } from './engine';
export type { Bytes } from './bytes';
export {
  asPdfFile,
  baseName,
  getStartupFile,
  isMacPlatform,
  mediaTypeFor,
  openDefaultAppsSettings,
  openExternalUrl,
  openFileExternally,
  openFolderPath,
  readFileAt,
  revealPath,
  writeBytesTo,
} from './files';
export {
  askSavePath,
  IMAGE_FILTER,
  PDF_FILTER,
  pickFiles,
  pickFolder,
  pickPdfPath,
  saveBlobAs,
  saveBytesAs,
  type FileFilter,
  type FilterChoice,
} from './dialogs';
export {
  getBlobBytes,
  putBlob,
  readPdfBlob,
  releaseBlob,
  saveBlobHandleAs,
  writeBlobTo,
  type BlobHandle,
} from './blobs';
export {
  mergeClientSettings,
  readClientSettings,
  writeClientSettings,
  type ClientSettings,
} from './clientSettings';
export {
  destroyWindow,
  isWindowMaximized,
  minimizeWindow,
  onCloseRequested,
  onFileDrop,
  onOpenFile,
  requestWindowClose,
  setWebviewZoom,
  startWindowDrag,
  toggleMaximizeWindow,
  type CloseRequestEvent,
} from './window';
export {
  appVersion,
  isOnline,
  onOnlineChange,
  onSystemThemeChange,
  systemTheme,
  type ThemeName,
} from './system';
export { printDocument } from './print';
export { onBrowserCallback, startBrowserLoopback } from './browserSignIn';
export {
  LEGACY_TOKEN_KEY,
  migrateLegacyToken,
  tokenStore,
  type TokenKept,
  type TokenStore,
} from './tokenStore';
