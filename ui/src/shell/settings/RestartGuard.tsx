import { createContext, useCallback, useContext, useRef, useState, type ReactNode } from 'react';
import { restartApp } from '../../bridge/updates';
import { useDocument } from '../store';
import { UnsavedChangesQuestion } from '../store/QuitDialog';
import { logFailure } from '../../bridge';

function restartNow(): void {
  restartApp().catch(logFailure);
}

/** Asks before a restart would drop unsaved documents; restarts at once when there are none. */
const RestartContext = createContext<(() => void) | null>(null);

/**
 * Owns the question shown when an installed update wants to restart over unsaved documents. It
 * lives above the update bar and the settings dialog, so an install that finishes after the
 * dialog has closed still reaches it.
 */
export function RestartGuard({ children }: { children: ReactNode }) {
  const { dirtyCount } = useDocument();
  const [asking, setAsking] = useState(false);
  // An install finishes long after the click; its count is the one at that moment.
  const dirty = useRef(dirtyCount);
  dirty.current = dirtyCount;

  const requestRestart = useCallback(() => {
    if (dirty.current === 0) restartNow();
    else setAsking(true);
  }, []);

  const keepWorking = () => setAsking(false);
  const quitAnyway = () => {
    setAsking(false);
    restartNow();
  };

  return (
    <RestartContext.Provider value={requestRestart}>
      {children}
      {asking && (
        <UnsavedChangesQuestion
          dirtyCount={dirtyCount}
          onKeepWorking={keepWorking}
          onQuitAnyway={quitAnyway}
        />
      )}
    </RestartContext.Provider>
  );
}

/** Call once an update is installed: the new version starts now, or at the next launch. */
export function useRequestRestart(): () => void {
  const requestRestart = useContext(RestartContext);
  if (!requestRestart) throw new Error('useRequestRestart needs a RestartGuard around it.');
  return requestRestart;
}
