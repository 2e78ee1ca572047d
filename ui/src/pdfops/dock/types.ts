import type { BlobHandle } from '../../bridge/blobs';
import type { DocumentRecord } from '../../shell/store';

/**
 * Work on the open document (its bytes under its name) that yields the next version's bytes, or
 * null when the document is to stay as it is.
 */
export type DockOperation = (pdf: BlobHandle, name: string) => Promise<BlobHandle | null>;

export interface ApplyOptions {
  /** Keep the dock open over the version it installs, so the panel can report on it. */
  staysOpen?: boolean;
  /** The sentence a failure shows, when the tool has one of its own. */
  failure?: string;
}

/** What the tool dock lends the panel inside it. */
export interface DockPanelProps {
  doc: DocumentRecord;
  /** An apply or other run is under way; apply buttons wait. */
  busy: boolean;
  /**
   * Runs the operation and installs its result, if any, as the document's next version.
   * Resolves true when that finished, false when it failed.
   */
  apply(operation: DockOperation, options?: ApplyOptions): Promise<boolean>;
  /**
   * Runs other work under the same busy flag and error note. A failure shows
   * `userMessage(error, fallback)`. Resolves true when the work finished, false otherwise.
   */
  run(work: () => Promise<void>, fallback: string): Promise<boolean>;
}
