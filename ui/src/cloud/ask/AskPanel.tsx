import { useRef, useState } from 'react';
import { getBlobBytes } from '../../bridge/blobs';
import { asPdfFile } from '../../bridge/files';
import { useMounted } from '../../pdfops/dock/useMounted';
import { RailPanel } from '../../shell/document/RailPanel';
import { useOnline } from '../../shell/hooks';
import { errorMessage } from '../../shell/messages';
import { extractText } from '../../shell/rendering';
import type { DocumentRecord } from '../../shell/store';
import { Note } from '../../shell/widgets';
import { SignInRequiredError } from '../api';
import { useAuth } from '../auth';
import { askDocument, citePages, summariseDocument } from './ask';
import './ask.css';

export const ASK_NEEDS_ACCOUNT = 'Ask runs in the Parvelo cloud, so it needs your account.';
export const ASK_OFFLINE =
  'You’re offline. Ask runs in the Parvelo cloud, so it needs a connection.';
export const NOT_FOUND = 'We couldn’t find that in this document.';
export const MAX_QUESTION_LENGTH = 500;

interface AskResult {
  text: string;
  found: boolean;
  cites: number[];
}

type Busy = 'summary' | 'ask' | null;

export interface AskPanelProps {
  doc: DocumentRecord;
  /** Scrolls the viewer to a zero-based page. */
  onGoToPage(pageIndex: number): void;
  onClose(): void;
}

function Spinner() {
  return <span className="spinner" aria-hidden="true" />;
}

/** Summarise the open document or ask it a question; answers cite the pages they came from. */
export function AskPanel({ doc, onGoToPage, onClose }: AskPanelProps) {
  const auth = useAuth();
  const online = useOnline();
  const mounted = useMounted();
  const [question, setQuestion] = useState('');
  const [busy, setBusy] = useState<Busy>(null);
  const [error, setError] = useState<string | null>(null);
  const [result, setResult] = useState<AskResult | null>(null);
  const cache = useRef<{ rev: number; pages: string[] } | null>(null);
  const running = useRef(false);

  /** The page texts of the revision on screen, extracted once per revision. */
  const pageTexts = async (): Promise<string[]> => {
    const { rev } = doc;
    if (cache.current?.rev === rev) return cache.current.pages;
    try {
      const extracted = await extractText(doc.bytes, 800, doc.password);
      const pages = extracted.pages.map((page) => page.text);
      cache.current = { rev, pages };
      return pages;
    } catch (failure) {
      console.error('[handled error]', failure);
      return [];
    }
  };

  const request = async (kind: 'summary' | 'ask', work: (file: File) => Promise<AskResult>) => {
    if (running.current) return;
    running.current = true;
    setBusy(kind);
    setError(null);
    setResult(null);
    try {
      const file = asPdfFile(await getBlobBytes(doc.bytes), doc.name);
      const answer = await work(file);
      if (mounted.current) setResult(answer);
    } catch (failure) {
      if (!mounted.current) return;
      if (failure instanceof SignInRequiredError) auth.openSignIn();
      else setError(errorMessage(failure, 'Something went wrong.'));
    } finally {
      running.current = false;
      if (mounted.current) setBusy(null);
    }
  };

  const summarise = () =>
    void request('summary', async (file) => {
      const summary = await summariseDocument(file);
      return { text: summary, found: true, cites: citePages(summary, await pageTexts()) };
    });

  const ask = () => {
    const asked = question.trim();
    if (asked === '') return;
    void request('ask', async (file) => {
      const { found, answer } = await askDocument(file, asked);
      return { text: answer, found, cites: found ? citePages(answer, await pageTexts()) : [] };
    });
  };

  if (auth.ready && !auth.user) {
    return (
      <RailPanel title="Ask this PDF" onClose={onClose}>
        <div className="ask-panel">
          <p className="ask-line">{ASK_NEEDS_ACCOUNT}</p>
          <button type="button" className="button button-primary" onClick={auth.openSignIn}>
            Sign in
          </button>
        </div>
      </RailPanel>
    );
  }

  const blocked = busy !== null || !online;
  return (
    <RailPanel title="Ask this PDF" onClose={onClose}>
      <div className="ask-panel">
        <p className="ask-line">
          Summarise this document, or ask it a question. Answers cite the pages they came from.
        </p>
        <button
          type="button"
          className="button button-primary"
          disabled={blocked}
          onClick={summarise}
        >
          {busy === 'summary' ? (
            <>
              <Spinner />
              Summarising…
            </>
          ) : (
            'Summarise'
          )}
        </button>
        <textarea
          className="ask-question"
          rows={2}
          aria-label="Question"
          placeholder="Ask a question about this PDF…"
          maxLength={MAX_QUESTION_LENGTH}
          value={question}
          onChange={(event) => setQuestion(event.target.value.slice(0, MAX_QUESTION_LENGTH))}
          onKeyDown={(event) => {
            if (event.key === 'Enter' && (event.metaKey || event.ctrlKey)) {
              event.preventDefault();
              if (!blocked) ask();
            }
          }}
        />
        <button
          type="button"
          className="button"
          disabled={blocked || question.trim() === ''}
          onClick={ask}
        >
          {busy === 'ask' ? (
            <>
              <Spinner />
              Thinking…
            </>
          ) : (
            'Ask'
          )}
        </button>
        {!online && <Note kind="warn">{ASK_OFFLINE}</Note>}
        {error && <Note kind="error">{error}</Note>}
        {result &&
          (result.found ? (
            <p className="ask-answer">{result.text}</p>
          ) : (
            <Note kind="warn">{NOT_FOUND}</Note>
          ))}
        {result && result.cites.length > 0 && (
          <div className="ask-sources">
            <p className="ask-sources-caption">Sources</p>
            <div className="ask-sources-pages">
              {result.cites.map((page) => (
                <button
                  key={page}
                  type="button"
                  className="button"
                  title={`Go to page ${page + 1}`}
                  onClick={() => onGoToPage(page)}
                >
                  Page {page + 1}
                </button>
              ))}
            </div>
          </div>
        )}
      </div>
    </RailPanel>
  );
}
