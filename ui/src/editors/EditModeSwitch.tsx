export interface EditModeSwitchProps {
  /** The editor showing. */
  current: 'text' | 'markup';
  /** Hands over to the text editor; without it only the markup editor is offered. */
  onEditText?: () => void;
  /** Hands over to the markup editor. */
  onMarkup?: () => void;
}

/** The two editors of "Edit PDF": retyping the words there, or adding on top of the page. */
export function EditModeSwitch({ current, onEditText, onMarkup }: EditModeSwitchProps) {
  const choices = [
    { mode: 'text', label: 'Edit text', onPick: onEditText },
    { mode: 'markup', label: 'Add & mark up', onPick: onMarkup },
  ] as const;
  return (
    <div className="segmented edit-mode-switch" role="group" aria-label="What to edit">
      {choices.map(({ mode, label, onPick }) => {
        const on = mode === current;
        if (!on && !onPick) return null;
        return (
          <button
            key={mode}
            type="button"
            className={on ? 'segment segment-on' : 'segment'}
            aria-pressed={on}
            onClick={on ? undefined : onPick}
          >
            {label}
          </button>
        );
      })}
    </div>
  );
}
