import { PanelHeader } from '../../shell/document/PanelHeader';
import { BusyButton, Note } from '../../shell/widgets';
import { EditModeSwitch } from '../EditModeSwitch';
import type { LayoutPhase } from './useEditLayout';

export const SCANNED_NOTE =
  'This looks like a scanned PDF with no text layer. Run OCR PDF first, or use Add & mark up to put text on top.';
export const LAYOUT_FAILED = 'Could not read the text in this PDF.';
export const OFFLINE_NOTE = 'You’re offline. Editing existing text needs the Parvelo cloud.';
export const NEEDS_ACCOUNT =
  'Editing existing text runs in the Parvelo cloud and needs your account.';

const STEPS = [
  'Click a word to retype it.',
  'Drag across words to replace a phrase.',
  'Double-click to take the whole line.',
  'Tab and the arrow keys move between words.',
];

/** "Save changes" with nothing to save, else "Save {n} change" or "Save {n} changes". */
export function saveLabel(changed: number): string {
  if (changed === 0) return 'Save changes';
  return `Save ${changed} ${changed === 1 ? 'change' : 'changes'}`;
}

export interface TextDockProps {
  signedIn: boolean;
  online: boolean;
  phase: LayoutPhase;
  changed: number;
  saving: boolean;
  saveError: string | null;
  onSave(): void;
  onSignIn(): void;
  onMarkup(): void;
  onClose(): void;
}

function DockContent(props: TextDockProps) {
  const { phase } = props;
  if (!props.signedIn || phase.kind === 'sign-in') {
    return (
      <>
        <p className="dock-line">{NEEDS_ACCOUNT}</p>
        <button type="button" className="button button-primary" onClick={props.onSignIn}>
          Sign in
        </button>
      </>
    );
  }
  if (!props.online) return <Note kind="error">{OFFLINE_NOTE}</Note>;
  switch (phase.kind) {
    case 'idle':
      return null;
    case 'loading':
      return (
        <p className="dock-line text-loading" role="status">
          <span className="spinner" aria-hidden="true" /> Reading the text…
        </p>
      );
    case 'scanned':
      return <Note kind="info">{SCANNED_NOTE}</Note>;
    case 'failed':
      return <Note kind="error">{LAYOUT_FAILED}</Note>;
  }
  if (props.saveError) return <Note kind="error">{props.saveError}</Note>;
  return (
    <>
      <ol className="text-steps">
        {STEPS.map((step) => (
          <li key={step}>{step}</li>
        ))}
      </ol>
      <p className="dock-line">Edits keep the original font, size and colour.</p>
      <BusyButton busy={props.saving} disabled={props.changed === 0} onClick={props.onSave}>
        {saveLabel(props.changed)}
      </BusyButton>
      <p className="rail-panel-fine">
        Best for same-length edits (fixing figures, names, dates). Much longer replacements can
        overflow the original spot.
      </p>
    </>
  );
}

export function TextDock(props: TextDockProps) {
  return (
    <aside className="editor-dock text-dock" aria-label="Edit PDF">
      <PanelHeader title="Edit PDF" onClose={props.onClose} />
      <EditModeSwitch current="text" onMarkup={props.onMarkup} />
      <DockContent {...props} />
    </aside>
  );
}
