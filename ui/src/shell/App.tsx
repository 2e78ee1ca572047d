import { useEffect } from 'react';
import { ErrorBoundary } from './document/ErrorBoundary';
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

export function App() {
  useEffect(() => blockDropNavigation(), []);

  return (
    <ErrorBoundary>
      <div className="app">
        <TitleBar />
        <main className="workspace">
          <DocumentProvider>
            <Shell />
            <PasswordPrompt />
            <CloseConfirmDialog />
            <QuitDialog />
          </DocumentProvider>
        </main>
      </div>
    </ErrorBoundary>
  );
}
