import { PanelHeader } from '../../shell/document/PanelHeader';
import { BusyButton, LabelledField, Note } from '../../shell/widgets';
import { MARGIN_MAX } from './rects';

export interface CropDockProps {
  error: string | null;
  busy: boolean;
  /** Pages measured so far while "Auto-trim" runs. */
  measuring: { done: number; total: number } | null;
  margin: number;
  canCrop: boolean;
  onWholePage(): void;
  onAutoTrim(): void;
  onMargin(percent: number): void;
  onCrop(): void;
  onClose(): void;
}

/** "Measuring page {n} of {m}…", n being the page in hand. */
function measuringText(done: number, total: number): string {
  return `Measuring page ${Math.min(done + 1, total)} of ${total}…`;
}

export function CropDock(props: CropDockProps) {
  const { measuring } = props;
  return (
    <aside className="editor-dock" aria-label="Crop pages">
      <PanelHeader title="Crop pages" onClose={props.onClose} />
      <p className="dock-line">Applies to every page.</p>
      {props.error && <Note kind="error">{props.error}</Note>}
      <LabelledField label="Quick set">
        <div className="dock-actions">
          <button type="button" className="button" onClick={props.onWholePage}>
            Whole page
          </button>
          <button type="button" className="button" disabled={props.busy} onClick={props.onAutoTrim}>
            Auto-trim
          </button>
        </div>
      </LabelledField>
      {measuring && measuring.total > 0 && (
        <p className="dock-line crop-measuring" role="status">
          {measuringText(measuring.done, measuring.total)}
        </p>
      )}
      <LabelledField label={`Even margin: ${props.margin}%`}>
        <input
          className="crop-margin"
          type="range"
          min={0}
          max={MARGIN_MAX}
          step={1}
          value={props.margin}
          onChange={(event) => props.onMargin(Number(event.target.value))}
        />
      </LabelledField>
      <BusyButton busy={props.busy} disabled={!props.canCrop} onClick={props.onCrop}>
        Crop
      </BusyButton>
      <p className="rail-panel-fine">Lossless: it narrows the visible area.</p>
    </aside>
  );
}
