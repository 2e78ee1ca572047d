import { useCallback, useRef, useState, type ComponentType } from 'react';
import { releaseBlob } from '../../bridge/blobs';
import { RailPanel } from '../../shell/document/RailPanel';
import { userMessage } from '../../shell/messages';
import { useDocument, type DocumentRecord } from '../../shell/store';
import { Note, useBusy } from '../../shell/widgets';
import { APPLY_FAILED } from './dockTools';
import type { ApplyOptions, DockOperation, DockPanelProps } from './types';
import { useMounted } from './useMounted';
import './dock.css';
import { logFailure } from '../../bridge';

export interface ToolDockProps {
  /** The tool's name, as its descriptor gives it. */
  title: string;
  /** The tool's options, working through the dock's apply and run. */
  Body: ComponentType<DockPanelProps>;
  /** A line under the panel. */
  footer?: string;
  doc: DocumentRecord;
  onClose(): void;
  /** Keeps the dock open over the revision whose bytes are `bytesId`. */
  onStaysOpenFor?(bytesId: number): void;
}

/** The right-hand frame in which a tool works on the open document, one run at a time. */
export function ToolDock({ title, Body, footer, doc, onClose, onStaysOpenFor }: ToolDockProps) {
  const { replace, activeId } = useDocument();
  const [busy, runBusy] = useBusy();
  const [error, setError] = useState<string | null>(null);
  const mounted = useMounted();
  // Read after an operation finishes, when the render that started it is long gone.
  const active = useRef(activeId);
  active.current = activeId;

  const run = useCallback(
    async (work: () => Promise<void>, fallback: string): Promise<boolean> => {
      const finished = await runBusy(async () => {
        setError(null);
        try {
          await work();
          return true;
        } catch (failure) {
          const sentence = userMessage(failure, fallback);
          if (mounted.current) setError(sentence);
          return false;
        }
      });
      return finished === true;
    },
    [runBusy],
  );

  const { id, bytes, name } = doc;
  const apply = useCallback(
    (operation: DockOperation, options?: ApplyOptions) =>
      run(async () => {
        const result = await operation(bytes, name);
        if (result === null) return;
        // Closing the dock, or bringing another document forward, gives up on the run: its
        // result must not land on whatever is showing now.
        if (!mounted.current || active.current !== id) {
          await releaseBlob(result).catch(logFailure);
          return;
        }
        if (options?.staysOpen) onStaysOpenFor?.(result.id);
        await replace(result);
      }, options?.failure ?? APPLY_FAILED),
    [run, bytes, name, id, replace, onStaysOpenFor],
  );

  return (
    <RailPanel title={title} onClose={onClose} footer={footer}>
      <div className="tool-dock">
        {error && <Note kind="error">{error}</Note>}
        <Body doc={doc} busy={busy} apply={apply} run={run} />
      </div>
    </RailPanel>
  );
}
