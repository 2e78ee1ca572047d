import { Note } from '../widgets';
import { RailPanel } from './RailPanel';

export interface WorkingPanelProps {
  title: string;
  error: string | null;
  onClose(): void;
}

/** Shown while a one-click tool runs, and after it failed. */
export function WorkingPanel({ title, error, onClose }: WorkingPanelProps) {
  return (
    <RailPanel title={title} onClose={onClose}>
      {error === null ? (
        <p className="working">
          <span className="spinner" aria-hidden="true" /> Working…
        </p>
      ) : (
        <>
          <Note kind="error">{error}</Note>
          <p>The document has not been changed.</p>
        </>
      )}
    </RailPanel>
  );
}
