import { useMemo, useState } from 'react';
import { BusyButton } from '../../shell/widgets';
import { extractPages } from '../assembly';
import { PageRangeField, usePageCount } from '../dock/PageRangeField';
import { counted } from '../dock/plural';
import type { DockPanelProps } from '../dock/types';
import { pageListOutcome, type PageListMode } from './resultPages';

export interface PageListPanelProps extends DockPanelProps {
  mode: PageListMode;
}

/** Keeps the pages typed (extract) or all the others (delete), as a new version of the document. */
export function PageListPanel({ mode, doc, busy, apply }: PageListPanelProps) {
  const [text, setText] = useState('');
  const count = usePageCount(doc.bytes, (pages) => {
    if (mode === 'extract') setText(`1-${pages}`);
  });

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
      <PageRangeField
        label="Pages"
        count={count}
        placeholder="e.g. 1-3, 5, 8-10"
        value={text}
        onChange={setText}
      />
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
