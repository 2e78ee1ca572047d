import { useState } from 'react';
import {
  BusyButton,
  LabelledField,
  SegmentedControl,
  type SegmentOption,
} from '../../shell/widgets';
import type { DockPanelProps } from '../dock/types';
import { useMounted } from '../dock/useMounted';
import { compressPages, type CompressionLevel } from './compressPages';
import { progressText } from './progressText';
import './compress.css';

const LEVELS: readonly SegmentOption<CompressionLevel>[] = [
  { value: 'light', label: 'Light' },
  { value: 'strong', label: 'Strong' },
];

/** Turns every page into one JPEG picture; the result replaces the document, whatever its size. */
export function CompressPanel({ busy, apply }: DockPanelProps) {
  const [level, setLevel] = useState<CompressionLevel>('light');
  const [progress, setProgress] = useState<{ done: number; total: number } | null>(null);
  const mounted = useMounted();

  const compress = () => {
    setProgress(null);
    apply((pdf) =>
      compressPages(pdf, level, (done, total) => {
        if (mounted.current) setProgress({ done, total });
      }),
    );
  };

  return (
    <div className="dock-panel">
      <LabelledField label="Compression">
        <SegmentedControl options={LEVELS} value={level} onChange={(value) => setLevel(value)} />
      </LabelledField>
      <BusyButton busy={busy} onClick={compress}>
        Compress
      </BusyButton>
      {busy && progress && progress.total > 0 && (
        <p className="dock-line compress-progress" role="status">
          {progressText(progress.done, progress.total)}
        </p>
      )}
    </div>
  );
}
