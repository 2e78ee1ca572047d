import { PanelHeader } from '../../shell/document/PanelHeader';
import { BusyButton, Note } from '../../shell/widgets';

export interface OrganizeDockProps {
  kept: number;
  total: number;
  error: string | null;
  busy: boolean;
  changed: boolean;
  canUndo: boolean;
  canRedo: boolean;
  onUndo(): void;
  onRedo(): void;
  onSave(): void;
  onClose(): void;
}

const BackArrow = () => (
  <svg className="organize-history-icon" viewBox="0 0 16 16" aria-hidden="true">
    <path d="M6 3 2 7l4 4M2.5 7H10a4 4 0 0 1 0 8H8" fill="none" stroke="currentColor" />
  </svg>
);

const ForwardArrow = () => (
  <svg className="organize-history-icon" viewBox="0 0 16 16" aria-hidden="true">
    <path d="m10 3 4 4-4 4m3.5-4H6a4 4 0 0 0 0 8h2" fill="none" stroke="currentColor" />
  </svg>
);

export function OrganizeDock(props: OrganizeDockProps) {
  return (
    <aside className="editor-dock" aria-label="Organize pages">
      <PanelHeader title="Organize pages" onClose={props.onClose} />
      {props.error && <Note kind="error">{props.error}</Note>}
      <p className="organize-kept">
        {props.kept} of {props.total} pages kept
      </p>
      <div className="dock-actions">
        <button
          type="button"
          className="button button-small"
          title="Undo last change"
          disabled={!props.canUndo}
          onClick={props.onUndo}
        >
          <BackArrow /> Undo
        </button>
        <button
          type="button"
          className="button button-small"
          title="Redo"
          disabled={!props.canRedo}
          onClick={props.onRedo}
        >
          <ForwardArrow /> Redo
        </button>
      </div>
      <BusyButton busy={props.busy} disabled={!props.changed} onClick={props.onSave}>
        Save changes
      </BusyButton>
    </aside>
  );
}
