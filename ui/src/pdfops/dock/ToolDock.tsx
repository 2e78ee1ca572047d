import { useCallback, useState, type ComponentType } from 'react';
import { RailPanel } from '../../shell/document/RailPanel';
import { userMessage } from '../../shell/messages';
import { useDocument, type DocumentRecord } from '../../shell/store';
import { Note, useBusy } from '../../shell/widgets';
import { APPLY_FAILED } from './dockTools';
import type { ApplyOptions, DockOperation, DockPanelProps } from './types';
import { useResultGuard } from './useResultGuard';
import './dock.css';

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
  const { replace } = useDocument();
  const [busy, runBusy] = useBusy();
  const [error, setError] = useState<string | null>(null);
  const { id, bytes, name } = doc;
  const { mounted, claim } = useResultGuard(id);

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
    [runBusy, mounted],
  );

  const apply = useCallback(
    (operation: DockOperation, options?: ApplyOptions) =>
      run(async () => {
        const result = await operation(bytes, name);
        if (result === null) return;
        // Closing the dock, or bringing another document forward, gives up on the run: its
        // result must not land on whatever is showing now.
        if (!(await claim(result))) return;
        if (options?.staysOpen) onStaysOpenFor?.(result.id);
        await replace(result);
      }, options?.failure ?? APPLY_FAILED),
    [run, bytes, name, claim, replace, onStaysOpenFor],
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
