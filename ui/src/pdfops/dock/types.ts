import type { BlobHandle } from '../../bridge/blobs';
import type { DocumentRecord } from '../../shell/store';

/** Work on the open document (its bytes under its name) that yields the next version's bytes. */
export type DockOperation = (pdf: BlobHandle, name: string) => Promise<BlobHandle>;

/** What the tool dock lends the panel inside it. */
export interface DockPanelProps {
  doc: DocumentRecord;
  /** An apply or other run is under way; apply buttons wait. */
  busy: boolean;
  /** Runs the operation and installs its result as the document's next version. */
  apply(operation: DockOperation): void;
  /**
   * Runs other work under the same busy flag and error note. A failure shows
   * `userMessage(error, fallback)`. Resolves true when the work finished, false otherwise.
   */
  run(work: () => Promise<void>, fallback: string): Promise<boolean>;
}
