import { Dialog } from '../widgets/Dialog';
import { useBusy } from '../widgets/BusyButton';
import { Note } from '../widgets/Note';
import { useDocument } from './DocumentProvider';

/** Asks before a tab with unsaved changes closes. */
export function CloseConfirmDialog() {
  const { confirmCloseId } = useDocument();
  if (confirmCloseId === null) return null;
  return <CloseConfirmation key={confirmCloseId} id={confirmCloseId} />;
}

function CloseConfirmation({ id }: { id: string }) {
  const { tabs, save, saveError, confirmClose, cancelClose } = useDocument();
  const [saving, run] = useBusy();
  const name = tabs.find((tab) => tab.id === id)?.name ?? 'This document';

  const saveThenClose = () =>
    run(async () => {
      if ((await save()) !== null) confirmClose();
    });

  return (
    <Dialog label="Unsaved changes" onClose={cancelClose} closable={!saving}>
      <h2 className="dialog-title">Unsaved changes</h2>
      <p className="dialog-text">
        “{name}” has changes you haven’t saved to a file. Close it and lose them?
      </p>
      {saveError !== null && <Note kind="error">{saveError}</Note>}
      <div className="dialog-actions">
        <button type="button" className="button" disabled={saving} onClick={cancelClose}>
          Cancel
        </button>
        <button type="button" className="button" disabled={saving} onClick={saveThenClose}>
          Save as…
        </button>
        <button
          type="button"
          className="button button-danger"
          disabled={saving}
          onClick={confirmClose}
        >
          Discard &amp; close
        </button>
      </div>
    </Dialog>
  );
}
