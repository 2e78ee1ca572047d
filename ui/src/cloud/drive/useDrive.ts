import { useCallback, useEffect, useRef, useState } from 'react';
import { useMounted } from '../../pdfops/dock/useMounted';
import type { DocumentContent } from '../../shell/store/documentStore';
import { useAuth } from '../auth';
import {
  downloadDriveFile,
  keepPdfs,
  listRecentDriveFiles,
  OPEN_FAILED,
  type DriveFile,
} from './drive';

export interface DriveState {
  /** Null while nobody is signed in or the list is loading. */
  files: DriveFile[] | null;
  signedIn: boolean;
  /** The file being opened. */
  openingId: string | null;
  /** The last failed opening's sentence. */
  error: string | null;
  open(file: DriveFile): void;
}

/**
 * The drive as the home screen shows it: listed once each time the screen comes up for a
 * signed-in user (or a user signs in while it is up), opened one file at a time.
 */
export function useDrive(
  openFile: (content: DocumentContent, name: string) => Promise<void>,
): DriveState {
  const { user } = useAuth();
  const mounted = useMounted();
  const [files, setFiles] = useState<DriveFile[] | null>(null);
  const [openingId, setOpeningId] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const opening = useRef(false);
  const signedIn = user !== null;

  useEffect(() => {
    setFiles(null);
    if (!signedIn) return;
    let live = true;
    listRecentDriveFiles().then(
      (listed) => {
        if (live) setFiles(keepPdfs(listed));
      },
      (failure: unknown) => {
        console.error('[handled error]', failure);
        if (live) setFiles([]);
      },
    );
    return () => {
      live = false;
    };
  }, [signedIn]);

  const open = useCallback(
    (file: DriveFile) => {
      if (opening.current) return;
      opening.current = true;
      setOpeningId(file.id);
      setError(null);
      (async () => {
        try {
          const bytes = await downloadDriveFile(file.id);
          await openFile(bytes, file.name);
        } catch (failure) {
          console.error('[handled error]', failure);
          if (mounted.current) setError(OPEN_FAILED);
        } finally {
          opening.current = false;
          if (mounted.current) setOpeningId(null);
        }
      })();
    },
    [openFile, mounted],
  );

  return { files, signedIn, openingId, error, open };
}
