import { useEffect, useRef, type KeyboardEvent } from 'react';
import { findCountText } from './find';
import './viewer.css';

export interface FindBarProps {
  term: string;
  onTermChange: (term: string) => void;
  count: number;
  /** The current match, −1 for none. */
  index: number;
  /** The search for the term has not answered yet. */
  searching?: boolean;
  onNext: () => void;
  onPrevious: () => void;
  onClose: () => void;
  /** A new value focuses the field again and selects its text, as when find is reopened. */
  focusKey?: number;
}

/** The floating bar over the pages while find is open. */
export function FindBar({
  term,
  onTermChange,
  count,
  index,
  searching = false,
  onNext,
  onPrevious,
  onClose,
  focusKey,
}: FindBarProps) {
  const field = useRef<HTMLInputElement>(null);

  useEffect(() => {
    field.current?.focus();
    field.current?.select();
  }, [focusKey]);

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === 'Enter') {
      event.preventDefault();
      if (event.shiftKey) onPrevious();
      else onNext();
    } else if (event.key === 'Escape') {
      event.preventDefault();
      onClose();
    }
  };

  const none = count === 0;
  return (
    <div className="find-bar" role="search">
      <input
        ref={field}
        className="find-bar-field"
        type="text"
        value={term}
        placeholder="Find in document"
        aria-label="Find in document"
        spellCheck={false}
        onChange={(event) => onTermChange(event.target.value)}
        onKeyDown={onKeyDown}
      />
      <span className="find-bar-count" aria-live="polite">
        {findCountText(term, count, index, searching)}
      </span>
      <button
        type="button"
        className="find-bar-button"
        title="Previous (Shift+Enter)"
        aria-label="Previous (Shift+Enter)"
        disabled={none}
        onClick={onPrevious}
      >
        ↑
      </button>
      <button
        type="button"
        className="find-bar-button"
        title="Next (Enter)"
        aria-label="Next (Enter)"
        disabled={none}
        onClick={onNext}
      >
        ↓
      </button>
      <button
        type="button"
        className="find-bar-button"
        title="Close (Esc)"
        aria-label="Close (Esc)"
        onClick={onClose}
      >
        ✕
      </button>
    </div>
  );
}
