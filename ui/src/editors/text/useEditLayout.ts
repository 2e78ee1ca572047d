import { useEffect, useState } from 'react';
import { getBlobBytes, type BlobHandle } from '../../bridge/blobs';
import { SignInRequiredError } from './cloud';
import { hasNoWords, type EditLayout, type LayoutFonts } from './layout';
import { loadLayoutFonts } from './layoutFonts';
import { requestEditLayout } from './requestEditLayout';

/** Where reading the document's words stands. */
export type LayoutPhase =
  | { kind: 'idle' }
  | { kind: 'loading' }
  | { kind: 'scanned' }
  | { kind: 'failed' }
  /** The server wants a signed-in user before it reads the document. */
  | { kind: 'sign-in' }
  | { kind: 'ready'; layout: EditLayout; fonts: LayoutFonts };

export interface LayoutSource {
  bytes: BlobHandle;
  name: string;
}

/**
 * Reads the document's words whenever its bytes change, or the connection comes back, while
 * online. Each read starts from nothing (`onRestart` runs first); an answer that arrives after
 * the bytes changed or the editor closed is dropped.
 */
export function useEditLayout(
  source: LayoutSource,
  online: boolean,
  onRestart: () => void,
): LayoutPhase {
  const [phase, setPhase] = useState<LayoutPhase>({ kind: 'idle' });
  const { bytes, name } = source;

  useEffect(() => {
    onRestart();
    if (!online) {
      setPhase({ kind: 'idle' });
      return;
    }
    const abort = new AbortController();
    const settle = (next: LayoutPhase) => {
      if (!abort.signal.aborted) setPhase(next);
    };
    setPhase({ kind: 'loading' });
    void (async () => {
      try {
        const layout = await requestEditLayout(await getBlobBytes(bytes), name, abort.signal);
        if (abort.signal.aborted) return;
        if (hasNoWords(layout)) {
          settle({ kind: 'scanned' });
          return;
        }
        settle({ kind: 'ready', layout, fonts: await loadLayoutFonts(layout) });
      } catch (failure) {
        if (abort.signal.aborted) return;
        if (failure instanceof SignInRequiredError) {
          settle({ kind: 'sign-in' });
          return;
        }
        console.error('[handled error]', failure);
        settle({ kind: 'failed' });
      }
    })();
    return () => abort.abort();
    // A new name alone (a save under another name) does not change what is on the pages.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [bytes.id, online]);

  return phase;
}
