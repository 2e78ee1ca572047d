import { useEffect, useState } from 'react';
import { runDailyCheck } from '../bridge/telemetry';
import { AuthProvider, SessionOnlyNote } from '../cloud/auth';
import { followSystemTheme, installScaleShortcuts } from './appearance';
import { ErrorBoundary } from './document/ErrorBoundary';
import { RestartGuard, SettingsDialog, UpdateBar } from './settings';
import { Shell } from './Shell';
import { CloseConfirmDialog, DocumentProvider, PasswordPrompt, QuitDialog } from './store';
import { TitleBar } from './TitleBar';

/**
 * Without this, dropping a file anywhere makes the web view navigate to it and the app is gone.
 * The host reports the dropped paths itself ("file-drop").
 */
export function blockDropNavigation(target: Window = window): () => void {
  const block = (event: DragEvent) => event.preventDefault();
  target.addEventListener('dragover', block);
  target.addEventListener('drop', block);
  return () => {
    target.removeEventListener('dragover', block);
    target.removeEventListener('drop', block);
  };
}

/** The window's content; "Try again" after a drawing failure builds it, and starts it, afresh. */
function Workspace() {
  const [settingsOpen, setSettingsOpen] = useState(false);

  // Once a day at most; the stored time stamp makes a second run the same day a no-op.
  useEffect(() => {
    runDailyCheck();
  }, []);

  return (
    <AuthProvider>
      <DocumentProvider>
        <RestartGuard>
          <div className="app">
            <TitleBar onOpenSettings={() => setSettingsOpen(true)} />
            <UpdateBar />
            <SessionOnlyNote />
            <main className="workspace">
              <Shell />
              <PasswordPrompt />
              <CloseConfirmDialog />
              <QuitDialog />
            </main>
          </div>
          {settingsOpen && <SettingsDialog onClose={() => setSettingsOpen(false)} />}
        </RestartGuard>
      </DocumentProvider>
    </AuthProvider>
  );
}

export function App() {
  useEffect(() => blockDropNavigation(), []);
  // The stored theme is already on the page (main.tsx); from here "system" follows the desktop.
  useEffect(() => followSystemTheme(), []);
  useEffect(() => installScaleShortcuts(), []);

  return (
    <ErrorBoundary>
      <Workspace />
    </ErrorBoundary>
  );
}
