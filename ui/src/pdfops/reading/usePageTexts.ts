import { useEffect, useState } from 'react';
import { userMessage } from '../../shell/messages';
import { extractText } from '../../shell/rendering';
import type { DocumentRecord } from '../../shell/store';

export type PageTexts =
  { state: 'preparing' } | { state: 'failed'; error: string } | { state: 'ready'; pages: string[] };

/**
 * The text of each page of the document's current bytes, prepared again whenever they change. A
 * failure reads `userMessage(error, fallback)`; a result for bytes no longer shown is dropped.
 */
export function usePageTexts(doc: DocumentRecord, fallback: string): PageTexts {
  const [texts, setTexts] = useState<PageTexts>({ state: 'preparing' });
  useEffect(() => {
    let live = true;
    setTexts({ state: 'preparing' });
    extractText(doc.bytes, 800, doc.password).then(
      (result) => {
        if (live) setTexts({ state: 'ready', pages: result.pages.map((page) => page.text) });
      },
      (error: unknown) => {
        if (live) setTexts({ state: 'failed', error: userMessage(error, fallback) });
      },
    );
    return () => {
      live = false;
    };
  }, [doc.bytes, doc.password, fallback]);
  return texts;
}
