import { useEffect, useMemo, useState } from 'react';
import { BusyButton, LabelledField } from '../../shell/widgets';
import { countPages, extractPages } from '../assembly';
import { counted } from '../dock/plural';
import type { DockPanelProps } from '../dock/types';
import { pageListOutcome, type PageListMode } from './resultPages';
import { logFailure } from '../../bridge';

export interface PageListPanelProps extends DockPanelProps {
  mode: PageListMode;
}

/** Keeps the pages typed (extract) or all the others (delete), as a new version of the document. */
export function PageListPanel({ mode, doc, busy, apply }: PageListPanelProps) {
  const [count, setCount] = useState<number | null>(null);
  const [text, setText] = useState('');

  const pdf = doc.bytes;
  useEffect(() => {
    let live = true;
    countPages(pdf).then((pages) => {
      if (!live) return;
      setCount(pages);
      if (mode === 'extract') setText(`1-${pages}`);
    }, logFailure);
    return () => {
      live = false;
    };
  }, [pdf, mode]);

  const { selected, result } = useMemo(
    () => pageListOutcome(mode, text, count),
    [mode, text, count],
  );

  const label =
    mode === 'extract'
      ? `Extract ${counted(result.length, 'page', 'pages')}`
      : `Delete ${counted(selected.length, 'page', 'pages')}`;

  return (
    <div className="dock-panel">
      <LabelledField label={count === null ? 'Pages' : `Pages (1-${count})`}>
        <input
          className="dock-input"
          type="text"
          placeholder="e.g. 1-3, 5, 8-10"
          value={text}
          onChange={(event) => setText(event.target.value)}
        />
      </LabelledField>
      {count !== null && (
        <p className="dock-line">{`${counted(result.length, 'page', 'pages')} in the result.`}</p>
      )}
      <BusyButton
        busy={busy}
        disabled={result.length === 0}
        onClick={() => apply((source) => extractPages(source, result))}
      >
        {label}
      </BusyButton>
    </div>
  );
}
