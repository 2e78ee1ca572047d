import { useState, type Dispatch, type ReactNode } from 'react';
import { PanelHeader } from '../../shell/document/PanelHeader';
import { EditModeSwitch } from '../EditModeSwitch';
import { BusyButton, LabelledField, Note } from '../../shell/widgets';
import { targetText, type EditorAction, type EditorState } from './editorState';
import {
  clampTextSize,
  FONT_CHOICES,
  HIGHLIGHT_COLORS,
  MAX_TEXT_SIZE,
  MIN_TEXT_SIZE,
  MODE_TITLES,
  MODE_TOOLS,
  TEXT_COLORS,
  TOOL_LABELS,
  type FontFamily,
  type MarkupMode,
} from './items';

export interface MarkupDockProps {
  mode: MarkupMode;
  state: EditorState;
  dispatch: Dispatch<EditorAction>;
  busy: boolean;
  error: string | null;
  onSave(): void;
  onClose(): void;
  /** Hands over to the text editor; without it the mode switch offers only this editor. */
  onEditText?: () => void;
  /** The signature pad, in mode "sign". */
  pad?: ReactNode;
}

/**
 * The text size in points: shows the rounded value, and takes each entry clamped to 6…200 while
 * leaving what is being typed in the field.
 */
function SizeField({ size, onSize }: { size: number; onSize(size: number): void }) {
  const [draft, setDraft] = useState<string | null>(null);
  return (
    <label className="markup-size">
      <input
        className="dock-input"
        type="number"
        min={MIN_TEXT_SIZE}
        max={MAX_TEXT_SIZE}
        aria-label="Font size in points"
        title="Font size (points)"
        value={draft ?? String(Math.round(size))}
        onChange={(event) => {
          setDraft(event.target.value);
          onSize(clampTextSize(Number(event.target.value)));
        }}
        onBlur={() => setDraft(null)}
      />
      <span>pt</span>
    </label>
  );
}

const HISTORY_BUTTONS: readonly {
  label: string;
  title?: string;
  action: EditorAction;
  enabled(state: EditorState): boolean;
}[] = [
  {
    label: 'Undo',
    title: 'Undo last',
    action: { type: 'undo' },
    enabled: (s) => s.items.length > 0,
  },
  { label: 'Redo', title: 'Redo', action: { type: 'redo' }, enabled: (s) => s.redo.length > 0 },
  { label: 'Clear', action: { type: 'clear' }, enabled: (s) => s.items.length > 0 },
];

export function MarkupDock({ mode, state, dispatch, busy, error, ...props }: MarkupDockProps) {
  const title = MODE_TITLES[mode];
  const target = targetText(state);
  const highlighting = state.tool === 'highlight';
  const swatches = highlighting ? HIGHLIGHT_COLORS : TEXT_COLORS;
  const marked = highlighting ? state.highlightColor : (target?.color ?? state.color);
  const size = target?.size ?? state.size;
  const family = target?.family ?? state.family;

  return (
    <aside className="editor-dock markup-dock" aria-label={title}>
      <PanelHeader title={title} onClose={props.onClose} />
      {mode === 'edit' && <EditModeSwitch current="markup" onEditText={props.onEditText} />}
      {mode !== 'redact' && (
        <>
          <div className="markup-tools" role="group" aria-label="Tools">
            {MODE_TOOLS[mode].map((tool) => (
              <button
                key={tool}
                type="button"
                className={tool === state.tool ? 'button markup-tool is-on' : 'button markup-tool'}
                aria-pressed={tool === state.tool}
                onClick={() => dispatch({ type: 'tool', tool })}
              >
                {TOOL_LABELS[tool]}
              </button>
            ))}
          </div>
          <div className="markup-swatches" role="group" aria-label="Colours">
            {swatches.map((color) => (
              <button
                key={color}
                type="button"
                className={color === marked ? 'markup-swatch is-on' : 'markup-swatch'}
                style={{ background: color }}
                title={color}
                aria-label={color}
                aria-pressed={color === marked}
                onClick={() =>
                  dispatch({ type: highlighting ? 'highlight-color' : 'color', color })
                }
              />
            ))}
          </div>
          {state.tool === 'text' && (
            <div className="markup-font">
              <LabelledField label="Font">
                <select
                  className="dock-input"
                  value={family}
                  onChange={(event) =>
                    dispatch({ type: 'family', family: event.target.value as FontFamily })
                  }
                >
                  {FONT_CHOICES.map((choice) => (
                    <option key={choice.id} value={choice.id}>
                      {choice.label}
                    </option>
                  ))}
                </select>
              </LabelledField>
              <SizeField size={size} onSize={(entry) => dispatch({ type: 'size', size: entry })} />
            </div>
          )}
        </>
      )}
      {mode === 'sign' && props.pad}
      {error && <Note kind="error">{error}</Note>}
      <div className="dock-actions">
        {HISTORY_BUTTONS.map(({ label, title, action, enabled }) => (
          <button
            key={label}
            type="button"
            className="button"
            title={title}
            disabled={!enabled(state)}
            onClick={() => dispatch(action)}
          >
            {label}
          </button>
        ))}
      </div>
      <BusyButton busy={busy} onClick={props.onSave}>
        {mode === 'redact' ? 'Apply redactions' : 'Save changes'}
      </BusyButton>
      {mode === 'redact' && (
        <p className="rail-panel-fine">
          <strong>Permanent.</strong> The pixels are destroyed, then checked.
        </p>
      )}
    </aside>
  );
}
