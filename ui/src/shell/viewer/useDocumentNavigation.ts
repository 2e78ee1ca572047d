import { useEffect, useState } from 'react';
import type { DocumentNavigation, DocumentRenderer } from '../rendering';
import { logFailure } from '../../bridge/ipc';

const NONE: DocumentNavigation = { outline: [], pageLabels: [] };

/** The outline and page labels of the renderer's revision; none until they arrive, or on failure. */
export function useDocumentNavigation(renderer: DocumentRenderer | null): DocumentNavigation {
  const [state, setState] = useState<{
    renderer: DocumentRenderer | null;
    value: DocumentNavigation;
  }>({ renderer: null, value: NONE });
  useEffect(() => {
    if (!renderer?.navigation) return;
    let live = true;
    renderer.navigation().then((value: Partial<DocumentNavigation> | null) => {
      // A host that knows no outline answers nothing; that reads as none.
      if (live) {
        setState({
          renderer,
          value: { outline: value?.outline ?? [], pageLabels: value?.pageLabels ?? [] },
        });
      }
    }, logFailure);
    return () => {
      live = false;
    };
  }, [renderer]);
  // Another revision's answer never shows for this one.
  return state.renderer === renderer ? state.value : NONE;
}
