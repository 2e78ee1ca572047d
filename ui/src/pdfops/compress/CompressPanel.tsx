import { useState } from 'react';
import {
  BusyButton,
  LabelledField,
  Note,
  SegmentedControl,
  type SegmentOption,
} from '../../shell/widgets';
import type { DockPanelProps } from '../dock/types';
import { useMounted } from '../dock/useMounted';
import { compressPages, type CompressionLevel } from './compressPages';
import { ALREADY_COMPACT, shrunkText } from './outcomeText';
import { progressText } from './progressText';
import './compress.css';

const LEVELS: readonly SegmentOption<CompressionLevel>[] = [
  { value: 'light', label: 'Light' },
  { value: 'strong', label: 'Strong' },
];

/**
 * Turns every page into one JPEG picture. A smaller result replaces the document and the panel
 * stays to give the sizes; a larger one is dropped and the document stays as it is.
 */
export function CompressPanel({ busy, apply }: DockPanelProps) {
  const [level, setLevel] = useState<CompressionLevel>('light');
  const [progress, setProgress] = useState<{ done: number; total: number } | null>(null);
  const [outcome, setOutcome] = useState<string | null>(null);
  const mounted = useMounted();

  const compress = async () => {
    setProgress(null);
    setOutcome(null);
    let report: string | null = null;
    const finished = await apply(
      async (pdf) => {
        const done = await compressPages(pdf, level, (pages, total) => {
          if (mounted.current) setProgress({ done: pages, total });
        });
        report = done.result ? shrunkText(done.sizeBefore, done.sizeAfter) : ALREADY_COMPACT;
        return done.result;
      },
      { staysOpen: true },
    );
    if (finished && mounted.current) setOutcome(report);
  };

  return (
    <div className="dock-panel">
      <LabelledField label="Compression">
        <SegmentedControl options={LEVELS} value={level} onChange={(value) => setLevel(value)} />
      </LabelledField>
      <BusyButton busy={busy} onClick={() => void compress()}>
        Compress
      </BusyButton>
      {busy && progress && progress.total > 0 && (
        <p className="dock-line compress-progress" role="status">
          {progressText(progress.done, progress.total)}
        </p>
      )}
      {!busy && outcome && <Note>{outcome}</Note>}
    </div>
  );
}
