export {
  DocumentProvider,
  useDocument,
  type DocumentContextValue,
  type DocumentTab,
} from './DocumentProvider';
export {
  firstPdfPath,
  proposedSaveName,
  TAB_LIMIT,
  type DocumentContent,
  type DocumentRecord,
} from './documentStore';
export { RECENTS_LIMIT, type RecentFile } from './recents';
export { CloseConfirmDialog } from './CloseConfirmDialog';
export { PasswordPrompt } from './PasswordPrompt';
export { QuitDialog } from './QuitDialog';
