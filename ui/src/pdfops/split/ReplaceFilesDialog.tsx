import { baseName } from '../../bridge/files';
import { Dialog } from '../../shell/widgets';

export interface ReplaceFilesDialogProps {
  /** The paths that already hold a file. */
  paths: readonly string[];
  onReplace(): void;
  onCancel(): void;
}

/** Asked once before a split would write over files that are already in the folder. */
export function ReplaceFilesDialog({ paths, onReplace, onCancel }: ReplaceFilesDialogProps) {
  const one = paths.length === 1;
  return (
    <Dialog label="Replace existing files?" onClose={onCancel}>
      <h2 className="dialog-title">Replace existing files?</h2>
      <p className="dialog-text">
        {one
          ? `“${baseName(paths[0] ?? '')}” is already in this folder. Replacing it cannot be undone.`
          : `${paths.length} of these files are already in this folder. Replacing them cannot be undone.`}
      </p>
      {!one && (
        <ul className="split-replace-list">
          {paths.map((path) => (
            <li key={path}>{baseName(path)}</li>
          ))}
        </ul>
      )}
      <div className="dialog-actions">
        <button type="button" className="button" onClick={onCancel}>
          Cancel
        </button>
        <button type="button" className="button button-danger" onClick={onReplace}>
          {one ? 'Replace' : 'Replace all'}
        </button>
      </div>
    </Dialog>
  );
}
