import { openFolderPath } from '../bridge/files';
import { logFailure } from '../bridge/ipc';
import { Note } from '../shell/widgets';

export interface FolderResultProps {
  /** What was written, as one sentence. */
  message: string;
  folder: string;
  /** The label of the button that starts afresh. */
  again: string;
  onAgain(): void;
}

/** The end of a run that wrote files into a folder: what was done, and where to find it. */
export function FolderResult({ message, folder, again, onAgain }: FolderResultProps) {
  return (
    <>
      <Note kind="ok">{message}</Note>
      <div className="dock-actions">
        <button
          type="button"
          className="button"
          onClick={() => void openFolderPath(folder).catch(logFailure)}
        >
          Show in folder
        </button>
        <button type="button" className="button" onClick={onAgain}>
          {again}
        </button>
      </div>
    </>
  );
}
