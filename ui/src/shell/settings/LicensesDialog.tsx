import { useEffect, useMemo, useState } from 'react';
import { Dialog } from '../widgets';
import { licenseSections } from './licenses';
import './settings.css';

export interface LicensesDialogProps {
  text: string | null;
  onClose(): void;
}

/** Sections shown with the dialog's first paint, and added on each frame after it. */
const SECTIONS_PER_FRAME = 4;

/**
 * The notices in sections: one preformatted block of 700 KB took seconds to lay out before the
 * dialog could appear. The dialog shows with the first sections and the rest follow frame by
 * frame; sections out of view skip layout until scrolled to.
 */
export function LicensesDialog({ text, onClose }: LicensesDialogProps) {
  const sections = useMemo(() => (text === null ? null : licenseSections(text)), [text]);
  const [shown, setShown] = useState(SECTIONS_PER_FRAME);
  const total = sections?.length ?? 0;
  useEffect(() => {
    if (shown >= total) return;
    const frame = requestAnimationFrame(() => setShown((count) => count + SECTIONS_PER_FRAME));
    return () => cancelAnimationFrame(frame);
  }, [shown, total]);
  return (
    <Dialog label="Third-party licenses" onClose={onClose} className="licenses-dialog">
      <div className="settings-head">
        <h2 className="dialog-title">Third-party licenses</h2>
        <button type="button" className="settings-close" aria-label="Close" onClick={onClose}>
          ×
        </button>
      </div>
      <div className="licenses-text">
        {sections === null ? (
          <pre className="licenses-section">Loading…</pre>
        ) : (
          sections.slice(0, shown).map((section, index) => (
            <pre key={index} className="licenses-section">
              {section}
            </pre>
          ))
        )}
      </div>
    </Dialog>
  );
}
