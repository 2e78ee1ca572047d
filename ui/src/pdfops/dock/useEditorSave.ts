import { useState } from 'react';
import type { BlobHandle } from '../../bridge/blobs';
import { userMessage } from '../../shell/messages';
import { useDocument, type DocumentRecord } from '../../shell/store';
import { useBusy } from '../../shell/widgets';
import { useResultGuard } from './useResultGuard';

export interface EditorSave {
  busy: boolean;
  error: string | null;
  setError(error: string | null): void;
  /**
   * Builds the document's next version and installs it, then leaves the editor. A result that
   * arrives after the editor closed or another tab came forward is let go instead. A failure
   * shows `userMessage(error, fallback)` and keeps the editor as it is, for another try.
   */
  save(build: () => Promise<BlobHandle>, fallback: string): void;
}

/** The "Save changes" of a full-page editor over `doc`, once at a time. */
export function useEditorSave(doc: DocumentRecord, onClose: () => void): EditorSave {
  const { replace } = useDocument();
  const [busy, runBusy] = useBusy();
  const [error, setError] = useState<string | null>(null);
  const { mounted, claim } = useResultGuard(doc.id);

  const save = (build: () => Promise<BlobHandle>, fallback: string) =>
    void runBusy(async () => {
      setError(null);
      try {
        const result = await build();
        if (!(await claim(result))) return;
        await replace(result);
        onClose();
      } catch (failure) {
        const sentence = userMessage(failure, fallback);
        if (mounted.current) setError(sentence);
      }
    });

  return { busy, error, setError, save };
}
