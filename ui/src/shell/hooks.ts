import { useEffect, useState } from 'react';
import { isOnline, isWindowMaximized, onOnlineChange, logFailure } from '../bridge';

/** Connectivity, starting from the engine's guess until the host has answered. */
export function useOnline(): boolean {
  const [online, setOnline] = useState(() => navigator.onLine);
  useEffect(() => {
    let live = true;
    // A change reported while the first query is in flight is newer than its answer.
    let changed = false;
    const stop = onOnlineChange((value) => {
      changed = true;
      setOnline(value);
    });
    isOnline().then((value) => {
      if (live && !changed) setOnline(value);
    }, logFailure);
    return () => {
      live = false;
      stop();
    };
  }, []);
  return online;
}

/**
 * Whether the window is maximised. The host sends no event for it, but every change resizes the
 * page, so the answer is refreshed on resize; only the newest answer counts.
 */
export function useWindowMaximized(): boolean {
  const [maximized, setMaximized] = useState(false);
  useEffect(() => {
    let latest = 0;
    const refresh = () => {
      const ticket = ++latest;
      isWindowMaximized().then((value) => {
        if (ticket === latest) setMaximized(value);
      }, logFailure);
    };
    refresh();
    window.addEventListener('resize', refresh);
    return () => {
      latest = -1;
      window.removeEventListener('resize', refresh);
    };
  }, []);
  return maximized;
}
