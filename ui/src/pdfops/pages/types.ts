import type { BlobHandle } from '../../bridge/blobs';

/** What a create tool's page gets from the shell. */
export interface ToolPageProps {
  /** Opens a new PDF as a document tab under `name`; the window then shows it. */
  openResult(pdf: BlobHandle, name: string): Promise<void>;
}
