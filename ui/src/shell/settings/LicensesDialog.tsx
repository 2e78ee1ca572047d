import { Dialog } from '../widgets';
import './settings.css';

export interface LicensesDialogProps {
  text: string | null;
  onClose(): void;
}

export function LicensesDialog({ text, onClose }: LicensesDialogProps) {
  return (
    <Dialog label="Third-party licenses" onClose={onClose} className="licenses-dialog">
      <div className="settings-head">
        <h2 className="dialog-title">Third-party licenses</h2>
        <button type="button" className="settings-close" aria-label="Close" onClick={onClose}>
          ×
        </button>
      </div>
      <pre className="licenses-text">{text ?? 'Loading…'}</pre>
    </Dialog>
  );
}
