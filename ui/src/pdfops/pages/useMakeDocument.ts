import { useState } from 'react';
import type { BlobHandle } from '../../bridge/blobs';
import { userMessage } from '../../shell/messages';
import { useBusy } from '../../shell/widgets';
import type { ToolPageProps } from '../../tools/descriptor';
import { logFailure } from '../../bridge/ipc';

/**
 * A create page's one action: build a PDF, open it as a new document named `name`, or show
 * `userMessage(error, failure)` and keep the page as it is for another try.
 */
export function useMakeDocument(
  openResult: ToolPageProps['openResult'],
  name: string,
  failure: string,
): { busy: boolean; error: string | null; make(build: () => Promise<BlobHandle>): void } {
  const [error, setError] = useState<string | null>(null);
  const [busy, run] = useBusy();
  const make = (build: () => Promise<BlobHandle>) =>
    void run(async () => {
      setError(null);
      try {
        await openResult(await build(), name);
      } catch (reason) {
        logFailure(reason);
        setError(userMessage(reason, failure));
      }
    });
  return { busy, error, make };
}
