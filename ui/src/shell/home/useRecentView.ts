import { useCallback, useEffect, useRef, useState } from 'react';
import { mergeClientSettings, readClientSettings } from '../../bridge';
import type { RecentView } from './FilesSection';

/** The files layout stored in the settings: "list" unless "grid" was chosen. */
export function useRecentView(): [RecentView, (view: RecentView) => void] {
  const [view, setView] = useState<RecentView>('list');
  // A choice made while the stored value is still on its way is newer than that value.
  const chosen = useRef(false);

  useEffect(() => {
    let live = true;
    void readClientSettings().then((settings) => {
      if (live && !chosen.current) setView(settings.recentView === 'grid' ? 'grid' : 'list');
    });
    return () => {
      live = false;
    };
  }, []);

  const choose = useCallback((next: RecentView) => {
    chosen.current = true;
    setView(next);
    mergeClientSettings({ recentView: next }).catch((error: unknown) =>
      console.warn('Could not remember how to show files.', error),
    );
  }, []);

  return [view, choose];
}
