import type { FormFieldEntry } from './forms';
import { fieldLabel, isDone, spotBox, spotLabel, type PageSpot } from './filler';

export interface FieldSpotsProps {
  spots: readonly PageSpot[];
  fields: readonly FormFieldEntry[];
  selected: number | null;
  /** The page's displayed size in pixels. */
  width: number;
  height: number;
  onPick(field: number): void;
}

/** The buttons over one page's field widgets. */
export function FieldSpots({ spots, fields, selected, width, height, onPick }: FieldSpotsProps) {
  return (
    <div className="field-spots">
      {spots.map(({ field: index, spot }, n) => {
        const field = fields[index];
        if (!field) return null;
        const box = spotBox(spot, width, height);
        let className = 'field-spot';
        if (index === selected) className += ' is-selected';
        if (isDone(field)) className += ' is-done';
        return (
          <button
            key={n}
            type="button"
            className={className}
            data-field={index}
            title={fieldLabel(field, index)}
            aria-label={spotLabel(field, index)}
            style={box}
            onClick={() => onPick(index)}
          />
        );
      })}
    </div>
  );
}
