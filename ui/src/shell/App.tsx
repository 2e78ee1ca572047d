import { useEffect } from 'react';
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
    <div className="app">
      <TitleBar />
      <main className="workspace">
        <p className="workspace-empty">Open a PDF to get started.</p>
      </main>
    </div>
  );
}
