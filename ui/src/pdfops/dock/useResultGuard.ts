import { useCallback, useRef } from 'react';
import { releaseBlob, type BlobHandle } from '../../bridge/blobs';
import { logFailure } from '../../bridge/ipc';
import { useDocument } from '../../shell/store';
import { useMounted } from './useMounted';

/**
 * Guards the result of work on document `docId` that finishes later: `claim(result)` resolves
 * true while the work's view is still open and that document still in front, so the result may be
 * installed; otherwise the user has moved on, the result is released and it resolves false.
 */
export function useResultGuard(docId: string): {
  mounted: { readonly current: boolean };
  claim(result: BlobHandle): Promise<boolean>;
} {
  const { activeId } = useDocument();
  const mounted = useMounted();
  // Read when the work finishes, not when it started.
  const active = useRef(activeId);
  active.current = activeId;
  const claim = useCallback(
    async (result: BlobHandle) => {
      if (mounted.current && active.current === docId) return true;
      await releaseBlob(result).catch(logFailure);
      return false;
    },
    [mounted, docId],
  );
  return { mounted, claim };
}
