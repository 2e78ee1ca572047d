import { logFailure } from '../../bridge/ipc';
import { useRef, useState } from 'react';
import { readPdfBlob, releaseBlob } from '../../bridge/blobs';
import { invoke } from '../../bridge/ipc';
import { PDF_FILTER } from '../../bridge/dialogs';
import { baseName } from '../../bridge/files';
import { userMessage } from '../../shell/messages';
import {
  BusyButton,
  LabelledField,
  Note,
  SegmentedControl,
  type SegmentOption,
} from '../../shell/widgets';
import { countPages } from '../assembly';
import { BatesFields } from '../bates/BatesFields';
import { clampDigits } from '../bates/batesLabel';
import { counted } from '../dock/plural';
import { useMounted } from '../dock/useMounted';
import { ReplaceFilesDialog } from '../split/ReplaceFilesDialog';
import { FolderResult } from '../FolderResult';
import { askOutputFolder, existingPaths } from '../outputFolder';
import {
  BATCH_OPERATIONS,
  batesNote,
  DEFAULT_BATCH_OPTIONS,
  outputPaths,
  type BatchFile,
  type BatchOperation,
  type BatchOptions,
} from './batchRules';
import { runBatch, type BatchProgress } from './runBatch';
import '../dock/dock.css';
import './batch.css';

export const BATCH_FAILED = 'Batch failed. Some files may not have been processed.';

const TURNS: readonly SegmentOption<'90' | '180' | '270'>[] = [
  { value: '90', label: '90° right' },
  { value: '180', label: '180°' },
  { value: '270', label: '90° left' },
];

/** Paths of several PDFs from the open dialog; none when cancelled. */
async function pickPdfPaths(): Promise<string[]> {
  const answer = await invoke<string | string[] | null>('dialog_open', {
    multiple: true,
    directory: false,
    filters: [PDF_FILTER],
  });
  if (answer === null) return [];
  return typeof answer === 'string' ? [answer] : answer;
}

interface Question {
  dir: string;
  outputs: string[];
  existing: string[];
}

/**
 * One operation over many PDFs read from disk, each result written beside the others in a
 * folder the user picks. Open documents are not touched.
 */
export function BatchPage() {
  const [files, setFiles] = useState<BatchFile[]>([]);
  const [counts, setCounts] = useState<ReadonlyMap<string, number | null>>(new Map());
  const [operation, setOperation] = useState<BatchOperation>('page-numbers');
  const [options, setOptions] = useState<BatchOptions>(DEFAULT_BATCH_OPTIONS);
  const [running, setRunning] = useState(false);
  const [progress, setProgress] = useState<BatchProgress>({ done: 0, total: 0 });
  const [error, setError] = useState<string | null>(null);
  const [result, setResult] = useState<{ count: number; dir: string } | null>(null);
  const [question, setQuestion] = useState<Question | null>(null);
  const mounted = useMounted();
  const nextKey = useRef(0);

  const set = (change: Partial<BatchOptions>) =>
    setOptions((current) => ({ ...current, ...change }));

  // Each chosen file is read once to see that it can be, and counted, then let go: the list
  // keeps paths, so a long list costs the host nothing until the run reads one file at a time.
  const addFiles = async () => {
    let paths: string[];
    try {
      paths = await pickPdfPaths();
    } catch (failure) {
      logFailure(failure);
      return;
    }
    const added: BatchFile[] = [];
    const found = new Map<string, number | null>();
    for (const path of paths) {
      let blob;
      try {
        blob = await readPdfBlob(path);
      } catch (failure) {
        // One unreadable file makes the whole choice add nothing.
        logFailure(failure);
        return;
      }
      const key = `f${(nextKey.current += 1)}`;
      added.push({ key, path, name: baseName(path) });
      found.set(key, await countPages(blob).catch(() => null));
      await releaseBlob(blob).catch(logFailure);
    }
    if (!mounted.current || added.length === 0) return;
    setFiles((current) => [...current, ...added]);
    setCounts((current) => new Map([...current, ...found]));
  };

  const process = async (outputs: string[], dir: string) => {
    setRunning(true);
    setResult(null);
    setError(null);
    try {
      await runBatch(files, operation, options, outputs, (step) => {
        if (mounted.current) setProgress(step);
      });
      if (mounted.current) setResult({ count: files.length, dir });
    } catch (failure) {
      logFailure(failure);
      if (mounted.current) setError(userMessage(failure, BATCH_FAILED));
    } finally {
      if (mounted.current) setRunning(false);
    }
  };

  const start = async () => {
    const folder = await askOutputFolder();
    if (folder === null || !mounted.current) return;
    const outputs = outputPaths(files, operation, folder);
    let existing: string[];
    try {
      existing = await existingPaths(outputs);
    } catch (failure) {
      if (mounted.current) setError(userMessage(failure, BATCH_FAILED));
      return;
    }
    if (!mounted.current) return;
    if (existing.length > 0) setQuestion({ dir: folder, outputs, existing });
    else await process(outputs, folder);
  };

  if (result) {
    return (
      <div className="create-page batch-page">
        <FolderResult
          message={`Processed ${counted(result.count, 'PDF', 'PDFs')}.`}
          folder={result.dir}
          again="Start over"
          onAgain={() => {
            setResult(null);
            setFiles([]);
          }}
        />
      </div>
    );
  }

  const note = operation === 'bates' && files.length > 0 ? batesNote(files, counts, options) : null;
  const digits = clampDigits(options.digits);
  return (
    <div className="create-page batch-page">
      <button type="button" className="button" disabled={running} onClick={() => void addFiles()}>
        Add PDFs
      </button>
      {files.length > 0 && (
        <div className="batch-files">
          <span>{`${counted(files.length, 'file', 'files')} selected.`}</span>
          <button
            type="button"
            className="button button-small"
            disabled={running}
            onClick={() => setFiles([])}
          >
            Clear
          </button>
        </div>
      )}
      <LabelledField label="Apply to every file">
        <select
          className="dock-input"
          value={operation}
          disabled={running}
          onChange={(event) => setOperation(event.target.value as BatchOperation)}
        >
          {BATCH_OPERATIONS.map((entry) => (
            <option key={entry.value} value={entry.value}>
              {entry.label}
            </option>
          ))}
        </select>
      </LabelledField>
      {operation === 'rotate' && (
        <LabelledField label="Turn">
          <SegmentedControl
            options={TURNS}
            value={String(options.angle) as '90' | '180' | '270'}
            onChange={(value) => set({ angle: Number(value) as BatchOptions['angle'] })}
          />
        </LabelledField>
      )}
      {(operation === 'watermark' || operation === 'stamp') && (
        <LabelledField label="Text">
          <input
            className="dock-input"
            type="text"
            value={options.text}
            onChange={(event) => set({ text: event.target.value })}
          />
        </LabelledField>
      )}
      {operation === 'bates' && (
        <>
          <BatesFields
            prefix={options.prefix}
            digits={options.digits}
            start={options.start}
            onChange={set}
          />
          {note?.kind === 'complete' && (
            <Note kind="info" className="batch-note">
              This run will stamp <strong>{note.first}</strong> to <strong>{note.last}</strong>{' '}
              across {counted(note.pages, 'page', 'pages')} in{' '}
              {counted(note.files, 'file', 'files')}.
            </Note>
          )}
          {note?.kind === 'partial' && (
            <Note kind="info" className="batch-note">
              Starting at <strong>{note.first}</strong> and running unbroken through every file, in
              this order.
            </Note>
          )}
          {note?.kind === 'complete' && note.warn && (
            <Note kind="warn">
              {`The run passes ${digits} digits, so the numbers will not sort correctly. Use more digits.`}
            </Note>
          )}
        </>
      )}
      {error && <Note kind="error">{error}</Note>}
      {running && (
        <p className="batch-progress">{`Processing ${progress.done} of ${progress.total}…`}</p>
      )}
      <BusyButton busy={running} disabled={files.length === 0} onClick={() => void start()}>
        {running
          ? 'Processing…'
          : files.length === 0
            ? 'Run'
            : `Run on ${counted(files.length, 'file', 'files')}`}
      </BusyButton>
      {question && (
        <ReplaceFilesDialog
          paths={question.existing}
          onCancel={() => setQuestion(null)}
          onReplace={() => {
            setQuestion(null);
            void process(question.outputs, question.dir);
          }}
        />
      )}
    </div>
  );
}
