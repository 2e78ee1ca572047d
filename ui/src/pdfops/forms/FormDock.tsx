import { useId } from 'react';
import { PanelHeader } from '../../shell/document/PanelHeader';
import { BusyButton, Note } from '../../shell/widgets';
import type { FormFieldEntry } from './forms';
import { fieldCountLine, fieldLabel, someFieldsHidden, type FillerState } from './filler';

export const FORM_TITLE = 'Fill form';
export const NO_FORM_NOTE =
  'This PDF has no interactive form fields. To put a signature or text on top of the page, use Fill & sign.';
export const HIDDEN_FIELDS_NOTE =
  'Some fields are not shown on the page. They are hidden in the PDF itself, and can still be filled from the list.';
/** The drop-down entry that makes no choice. */
export const NO_CHOICE = '—';

export interface FormDockProps {
  state: FillerState;
  busy: boolean;
  onClose(): void;
  /** A press on a row: select the field as a click on its spot would. */
  onPick(field: number): void;
  /** An input took the focus: select its field where the view stands. */
  onFocusField(field: number): void;
  onEdit(field: number, value: string | boolean): void;
  onSave(): void;
  /** Keeps each field's input, so that picking a spot can focus it. */
  inputRef(field: number, element: HTMLElement | null): void;
}

interface FieldRowProps {
  field: FormFieldEntry;
  index: number;
  id: string;
  selected: boolean;
  props: FormDockProps;
}

function FieldRow({ field, index, id, selected, props }: FieldRowProps) {
  const label = fieldLabel(field, index);
  const common = {
    id,
    ref: (element: HTMLElement | null) => props.inputRef(index, element),
    onFocus: () => props.onFocusField(index),
  };
  let control;
  if (field.kind === 'checkbox') {
    control = (
      <label className="checkbox">
        <input
          {...common}
          type="checkbox"
          checked={field.checked === true}
          onChange={(event) => props.onEdit(index, event.target.checked)}
        />
        {label}
      </label>
    );
  } else {
    control = (
      <>
        <label className="field-caption" htmlFor={id}>
          {label}
        </label>
        {field.kind === 'choice' ? (
          <select
            {...common}
            className="dock-input"
            value={field.value ?? ''}
            onChange={(event) => props.onEdit(index, event.target.value)}
          >
            <option value="">{NO_CHOICE}</option>
            {(field.options ?? []).map((option, n) => (
              <option key={n} value={option}>
                {option}
              </option>
            ))}
          </select>
        ) : (
          <input
            {...common}
            className="dock-input"
            type="text"
            value={field.value ?? ''}
            onChange={(event) => props.onEdit(index, event.target.value)}
          />
        )}
      </>
    );
  }
  return (
    <li
      className={selected ? 'form-row is-selected' : 'form-row'}
      onMouseDown={() => props.onPick(index)}
    >
      {control}
    </li>
  );
}

/** The form filler's side panel: the fields with an input each, and the save. */
export function FormDock(props: FormDockProps) {
  const { state } = props;
  const ids = useId();
  const header = <PanelHeader title={FORM_TITLE} onClose={props.onClose} />;
  let body;
  if (state.phase === 'reading') {
    body = (
      <p className="dock-line form-reading" role="status">
        <span className="spinner" aria-hidden="true" />
        Reading the form…
      </p>
    );
  } else if (state.phase === 'unreadable') {
    body = <Note kind="error">{state.error}</Note>;
  } else if (state.fields.length === 0) {
    body = <Note>{NO_FORM_NOTE}</Note>;
  } else {
    body = (
      <>
        <p className="dock-line">{fieldCountLine(state.fields.length)}</p>
        {state.error && <Note kind="error">{state.error}</Note>}
        {someFieldsHidden(state.fields) && <Note>{HIDDEN_FIELDS_NOTE}</Note>}
        <ul className="form-fields">
          {state.fields.map((field, index) => (
            <FieldRow
              key={index}
              field={field}
              index={index}
              id={`${ids}-${index}`}
              selected={state.selected === index}
              props={props}
            />
          ))}
        </ul>
        <BusyButton busy={props.busy} onClick={props.onSave}>
          Fill &amp; save to document
        </BusyButton>
        <p className="rail-panel-fine">Values stay editable. Use Flatten form to lock them.</p>
      </>
    );
  }
  return (
    <aside className="editor-dock form-dock" aria-label={FORM_TITLE}>
      {header}
      {body}
    </aside>
  );
}
