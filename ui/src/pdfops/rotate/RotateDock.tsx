import { PanelHeader } from '../../shell/document/PanelHeader';
import { BusyButton, LabelledField, Note } from '../../shell/widgets';

export interface RotateDockProps {
  pageCount: number;
  error: string | null;
  busy: boolean;
  turned: boolean;
  canUndo: boolean;
  canRedo: boolean;
  onTurnAll(by: number): void;
  onUndo(): void;
  onRedo(): void;
  onReset(): void;
  onSave(): void;
  onClose(): void;
}

export function RotateDock(props: RotateDockProps) {
  return (
    <aside className="editor-dock" aria-label="Rotate pages">
      <PanelHeader title="Rotate pages" onClose={props.onClose} />
      {props.error && <Note kind="error">{props.error}</Note>}
      {props.pageCount > 1 && (
        <LabelledField label="Rotate all pages">
          <div className="dock-actions">
            <button type="button" className="button" onClick={() => props.onTurnAll(-90)}>
              ⟲ Left
            </button>
            <button type="button" className="button" onClick={() => props.onTurnAll(90)}>
              ⟳ Right
            </button>
          </div>
        </LabelledField>
      )}
      <div className="dock-actions">
        <button type="button" className="button" disabled={!props.canUndo} onClick={props.onUndo}>
          Undo
        </button>
        <button type="button" className="button" disabled={!props.canRedo} onClick={props.onRedo}>
          Redo
        </button>
      </div>
      <button type="button" className="button" disabled={!props.turned} onClick={props.onReset}>
        {props.pageCount > 1 ? 'Reset all' : 'Reset'}
      </button>
      <BusyButton busy={props.busy} disabled={!props.turned} onClick={props.onSave}>
        Save changes
      </BusyButton>
    </aside>
  );
}
