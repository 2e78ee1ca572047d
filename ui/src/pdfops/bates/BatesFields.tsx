import { LabelledField } from '../../shell/widgets';
import { clampDigits, clampStart, DIGITS_MAX, DIGITS_MIN } from './batesLabel';

export interface BatesFieldValues {
  prefix: string;
  digits: number;
  start: number;
}

export interface BatesFieldsProps extends BatesFieldValues {
  /** Digits arrive clamped to 1…12 and the start raised to at least 0. */
  onChange(change: Partial<BatesFieldValues>): void;
}

/** Prefix, digits and start of a Bates run, for one document or a batch of them. */
export function BatesFields({ prefix, digits, start, onChange }: BatesFieldsProps) {
  return (
    <>
      <LabelledField label="Prefix (optional)">
        <input
          className="dock-input"
          type="text"
          placeholder="e.g. ABC"
          value={prefix}
          onChange={(event) => onChange({ prefix: event.target.value })}
        />
      </LabelledField>
      <LabelledField label="Digits">
        <input
          className="dock-input"
          type="number"
          min={DIGITS_MIN}
          max={DIGITS_MAX}
          value={digits}
          onChange={(event) => onChange({ digits: clampDigits(event.target.valueAsNumber) })}
        />
      </LabelledField>
      <LabelledField label="Start at">
        <input
          className="dock-input"
          type="number"
          min={0}
          value={start}
          onChange={(event) => onChange({ start: clampStart(event.target.valueAsNumber) })}
        />
      </LabelledField>
    </>
  );
}
