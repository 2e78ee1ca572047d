import { useState } from 'react';
import { useDocument, type DocumentRecord } from '../store';
import { Note } from '../widgets';

export const RESTRICTED_NOTICE =
  'This PDF is restricted by its owner. You can read it, but tools that change it will refuse until the restrictions are removed with Unlock PDF.';

/**
 * Sentences over the pages: a failed save of this document, a failed open or update (a 13th
 * file, a damaged one) that would otherwise show only on the home screen, and the owner's
 * restrictions of this document.
 */
export function DocumentNotes({ doc }: { doc: DocumentRecord }) {
  const store = useDocument();
  // Documents whose restriction notice was closed; each tab says it once.
  const [seen, setSeen] = useState<ReadonlySet<string>>(() => new Set());
  const restricted = doc.restricted && !seen.has(doc.id);
  if (!store.saveError && !store.error && !restricted) return null;
  return (
    <div className="document-notes">
      {store.saveError && <Note kind="error">{store.saveError}</Note>}
      {store.error && (
        <Note kind="error" className="document-note">
          <span>{store.error}</span>
          <CloseNote onClose={store.dismissError} />
        </Note>
      )}
      {restricted && (
        <Note kind="warn" className="document-note">
          <span>{RESTRICTED_NOTICE}</span>
          <CloseNote onClose={() => setSeen((previous) => new Set(previous).add(doc.id))} />
        </Note>
      )}
    </div>
  );
}

function CloseNote({ onClose }: { onClose: () => void }) {
  return (
    <button
      type="button"
      className="document-note-close"
      title="Dismiss"
      aria-label="Dismiss"
      onClick={onClose}
    >
      ✕
    </button>
  );
}
