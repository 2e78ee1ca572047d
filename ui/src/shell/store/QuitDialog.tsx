import { Dialog } from '../widgets/Dialog';
import { useDocument } from './DocumentProvider';

export function quitQuestion(dirtyCount: number): string {
  const who = dirtyCount === 1 ? 'One open document has' : `${dirtyCount} open documents have`;
  return `${who} changes you haven’t saved to a file. Quit and lose them?`;
}

export interface UnsavedChangesQuestionProps {
  dirtyCount: number;
  onKeepWorking(): void;
  onQuitAnyway(): void;
}

/** The question asked before anything would end the app over documents not saved to a file. */
export function UnsavedChangesQuestion({
  dirtyCount,
  onKeepWorking,
  onQuitAnyway,
}: UnsavedChangesQuestionProps) {
  return (
    <Dialog label="Unsaved changes" onClose={onKeepWorking}>
      <h2 className="dialog-title">Unsaved changes</h2>
      <p className="dialog-text">{quitQuestion(dirtyCount)}</p>
      <div className="dialog-actions">
        <button type="button" className="button" onClick={onKeepWorking}>
          Keep working
        </button>
        <button type="button" className="button button-danger" onClick={onQuitAnyway}>
          Quit anyway
        </button>
      </div>
    </Dialog>
  );
}

/** Shown when the window was asked to close while documents have unsaved changes. */
export function QuitDialog() {
  const { quitPromptOpen, dirtyCount, keepWorking, quitAnyway } = useDocument();
  if (!quitPromptOpen) return null;
  return (
    <UnsavedChangesQuestion
      dirtyCount={dirtyCount}
      onKeepWorking={keepWorking}
      onQuitAnyway={quitAnyway}
    />
  );
}
