import { useEffect, useRef, useState } from 'react';
import type { PageLabelRange } from '../rendering';
import { formatPageLabel, pageFromInput } from '../viewer/navigation';
import { pageIndicator } from './viewState';

export interface PageIndicatorProps {
  currentPage: number;
  pageCount: number;
  pageLabels: readonly PageLabelRange[];
  onGoToPage(page: number): void;
  /** Opens the field; bumped by the go-to-page key. */
  editRequest: number;
}

/**
 * "{n} / {count}", which turns into a field on a click: a page number or a page label, then
 * Enter, goes there. The current page's label shows beside it when it differs from the number.
 */
export function PageIndicator({
  currentPage,
  pageCount,
  pageLabels,
  onGoToPage,
  editRequest,
}: PageIndicatorProps) {
  const [editing, setEditing] = useState(false);
  const [text, setText] = useState('');
  const [invalid, setInvalid] = useState(false);
  const field = useRef<HTMLInputElement>(null);

  const label = pageCount > 0 ? formatPageLabel(pageLabels, currentPage) : null;
  const start = () => {
    if (pageCount === 0) return;
    setText(label ?? String(currentPage + 1));
    setInvalid(false);
    setEditing(true);
  };

  useEffect(() => {
    if (editRequest > 0) start();
    // Only a new request opens the field.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [editRequest]);

  useEffect(() => {
    if (editing) field.current?.select();
  }, [editing]);

  if (editing) {
    return (
      <input
        ref={field}
        className="page-indicator-input"
        aria-label="Go to page"
        aria-invalid={invalid}
        value={text}
        autoFocus
        onChange={(event) => {
          setText(event.target.value);
          setInvalid(false);
        }}
        onBlur={() => setEditing(false)}
        onKeyDown={(event) => {
          if (event.key === 'Escape') {
            event.preventDefault();
            setEditing(false);
          } else if (event.key === 'Enter') {
            event.preventDefault();
            // What the field shows is what was typed, whatever state has caught up with.
            const page = pageFromInput(event.currentTarget.value, pageCount, pageLabels);
            if (page === null) {
              setInvalid(true);
              return;
            }
            // Let go of the focus before the field goes: a focused element taken out of the
            // page stops the smooth scroll that the jump starts.
            event.currentTarget.blur();
            setEditing(false);
            onGoToPage(page);
          }
        }}
      />
    );
  }
  return (
    <>
      <button
        type="button"
        className="page-indicator page-indicator-button"
        title="Go to page"
        aria-label={
          pageCount > 0 ? `Page ${currentPage + 1} of ${pageCount}, go to page` : 'Go to page'
        }
        onClick={start}
      >
        {pageIndicator(currentPage, pageCount)}
      </button>
      {label !== null && label !== String(currentPage + 1) && (
        <span className="page-label">({label})</span>
      )}
    </>
  );
}
