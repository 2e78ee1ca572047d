import { useEffect, useRef } from 'react';
import type { DocumentRecord } from '../../shell/store';
import { Note } from '../../shell/widgets';
import { paragraphsOf } from './paragraphs';
import { usePageTexts } from './usePageTexts';
import './reading.css';

export const COLUMN_WIDTH = 680;
export const BODY_SIZE = 17;

export interface ReadingModeProps {
  doc: DocumentRecord;
  zoom: number;
  onExit(): void;
}

/** The document's text as paragraphs in one centred column, page after page. */
export function ReadingMode({ doc, zoom, onExit }: ReadingModeProps) {
  const texts = usePageTexts(doc, 'Could not extract the text.');
  const scroller = useRef<HTMLDivElement>(null);

  // The keyboard scrolls the column from the start: arrows, Page Up/Down, Home, End, Space.
  useEffect(() => scroller.current?.focus(), []);

  return (
    <section className="reading-mode" aria-label="Reading mode">
      <header className="reading-mode-bar">
        <h2>Reading mode</h2>
        <button type="button" className="button" onClick={onExit}>
          Done
        </button>
      </header>
      <div className="reading-mode-scroll" ref={scroller} tabIndex={0}>
        {texts.state === 'preparing' && <p className="reading-mode-preparing">Preparing…</p>}
        {texts.state === 'failed' && <Note kind="error">{texts.error}</Note>}
        {texts.state === 'ready' && (
          <article
            className="reading-mode-column"
            style={{ maxWidth: COLUMN_WIDTH * zoom, fontSize: BODY_SIZE * zoom }}
          >
            {texts.pages.map((text, index) => {
              const paragraphs = paragraphsOf(text);
              return (
                <section key={index} className="reading-mode-page" aria-label={`Page ${index + 1}`}>
                  {paragraphs.length === 0 ? (
                    <p className="reading-mode-empty">{`No selectable text on page ${index + 1}.`}</p>
                  ) : (
                    paragraphs.map((paragraph, at) => <p key={at}>{paragraph}</p>)
                  )}
                </section>
              );
            })}
          </article>
        )}
      </div>
    </section>
  );
}
