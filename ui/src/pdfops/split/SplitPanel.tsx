import { useMemo, useState } from 'react';
import {
  BusyButton,
  LabelledField,
  SegmentedControl,
  type SegmentOption,
} from '../../shell/widgets';
import { PageRangeField, usePageCount } from '../dock/PageRangeField';
import { counted } from '../dock/plural';
import type { DockPanelProps } from '../dock/types';
import { useMounted } from '../dock/useMounted';
import { planSplit, type SplitMode } from '../pageLists';
import { ReplaceFilesDialog } from './ReplaceFilesDialog';
import { partPath } from './splitFiles';
import { FolderResult } from '../FolderResult';
import { askOutputFolder, existingPaths } from '../outputFolder';
import { writeParts, type PartFile } from './writeParts';
import './split.css';

const SPLIT_FAILED = 'Could not split the PDF.';

const MODES: readonly SegmentOption<SplitMode>[] = [
  { value: 'ranges', label: 'Ranges' },
  { value: 'every', label: 'Every N' },
  { value: 'each', label: 'Each page' },
];

function storedPerFile(text: string): number {
  const entered = Number(text);
  return text.trim() !== '' && Number.isFinite(entered) ? Math.max(1, entered) : 1;
}

/** Writes parts of the open document to a folder; the document itself stays as it is. */
export function SplitPanel({ doc, busy, run }: DockPanelProps) {
  const [mode, setMode] = useState<SplitMode>('ranges');
  const [ranges, setRanges] = useState('');
  // The field keeps what is typed, so it can be cleared and typed afresh; the count in use is
  // max(1, entered), and leaving the field shows it.
  const [perFileText, setPerFileText] = useState('1');
  const perFile = storedPerFile(perFileText);
  // Files already in the chosen folder wait for the user's word before they are replaced.
  const [question, setQuestion] = useState<{
    folder: string;
    files: PartFile[];
    existing: string[];
  } | null>(null);
  const [saved, setSaved] = useState<{ folder: string; parts: number } | null>(null);
  const mounted = useMounted();

  const pdf = doc.bytes;
  const count = usePageCount(pdf, (pages) => setRanges(`1-${pages}`));

  const plan = useMemo(
    () => (count === null ? [] : planSplit(mode, count, ranges, perFile)),
    [count, mode, ranges, perFile],
  );

  const write = async (folder: string, files: PartFile[]) => {
    await writeParts(pdf, files);
    if (mounted.current) setSaved({ folder, parts: files.length });
  };

  const split = async () => {
    const chosen = await askOutputFolder();
    if (chosen === null || !mounted.current) return;
    const files = plan.map((part, index) => ({
      part,
      path: partPath(chosen, doc.name, index + 1, part),
    }));
    await run(async () => {
      const existing = await existingPaths(files.map(({ path }) => path));
      if (existing.length > 0) {
        if (mounted.current) setQuestion({ folder: chosen, files, existing });
        return;
      }
      await write(chosen, files);
    }, SPLIT_FAILED);
  };

  if (saved) {
    return (
      <div className="dock-panel">
        <FolderResult
          message={`Saved ${counted(saved.parts, 'PDF', 'PDFs')}.`}
          folder={saved.folder}
          again="Run again"
          onAgain={() => setSaved(null)}
        />
      </div>
    );
  }

  return (
    <div className="dock-panel">
      <LabelledField label="Split by">
        <SegmentedControl options={MODES} value={mode} onChange={(value) => setMode(value)} />
      </LabelledField>
      {mode === 'ranges' && (
        <PageRangeField
          label="Ranges"
          count={count}
          placeholder="e.g. 1-2, 3-5, 6"
          value={ranges}
          onChange={setRanges}
        />
      )}
      {mode === 'every' && (
        <LabelledField label="Pages per file">
          <input
            className="dock-input"
            type="number"
            min={1}
            max={count ?? undefined}
            value={perFileText}
            onChange={(event) => setPerFileText(event.target.value)}
            onBlur={() => setPerFileText(String(perFile))}
          />
        </LabelledField>
      )}
      {count !== null && plan.length > 0 && (
        <p className="dock-line">{`Will create ${counted(plan.length, 'PDF', 'PDFs')}.`}</p>
      )}
      <BusyButton busy={busy} disabled={plan.length === 0} onClick={() => void split()}>
        {plan.length > 0
          ? `Split into ${counted(plan.length, 'file', 'files')}`
          : 'Split into files'}
      </BusyButton>
      {question && (
        <ReplaceFilesDialog
          paths={question.existing}
          onCancel={() => setQuestion(null)}
          onReplace={() => {
            const { folder, files } = question;
            setQuestion(null);
            void run(() => write(folder, files), SPLIT_FAILED);
          }}
        />
      )}
    </div>
  );
}
