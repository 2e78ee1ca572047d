import { useEffect, useRef, useState } from 'react';
import type { BlobHandle } from '../../bridge/blobs';
import { logFailure } from '../../bridge/ipc';
import { LabelledField } from '../../shell/widgets';
import { countPages } from '../assembly';

/**
 * The page count of `pdf`, null until known; `onCount` hears it once it is, to fill in a field.
 * A count that arrives for bytes no longer shown is dropped.
 */
export function usePageCount(pdf: BlobHandle, onCount?: (pages: number) => void): number | null {
  const [count, setCount] = useState<number | null>(null);
  const latest = useRef(onCount);
  latest.current = onCount;
  useEffect(() => {
    let live = true;
    countPages(pdf).then((pages) => {
      if (!live) return;
      setCount(pages);
      latest.current?.(pages);
    }, logFailure);
    return () => {
      live = false;
    };
  }, [pdf]);
  return count;
}

export interface PageRangeFieldProps {
  label: string;
  /** The document's page count, shown with the label once known. */
  count: number | null;
  placeholder: string;
  value: string;
  onChange(value: string): void;
}

/** A field for page numbers and ranges of the open document. */
export function PageRangeField({
  label,
  count,
  placeholder,
  value,
  onChange,
}: PageRangeFieldProps) {
  return (
    <LabelledField label={count === null ? label : `${label} (1-${count})`}>
      <input
        className="dock-input"
        type="text"
        placeholder={placeholder}
        value={value}
        onChange={(event) => onChange(event.target.value)}
      />
    </LabelledField>
  );
}
