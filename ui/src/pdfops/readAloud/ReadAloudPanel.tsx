import { useEffect, useRef, useState } from 'react';
import { RailPanel } from '../../shell/document/RailPanel';
import type { DocumentRecord } from '../../shell/store';
import { Note, SegmentedControl } from '../../shell/widgets';
import { usePageTexts } from '../reading/usePageTexts';
import { browserSpeech, pagesToRead, rateOf, SPEEDS, type Speech, type SpeedLabel } from './speech';

export const NO_SPEECH = 'Read aloud isn’t available on this system.';
export const NO_VOICE = 'No voice is installed on this system, so nothing can be read out.';

export interface ReadAloudPanelProps {
  doc: DocumentRecord;
  /** Scrolls the viewer to the page being read. */
  onGoToPage(pageIndex: number): void;
  onClose(): void;
  /** The synthesiser; the web view's own unless a test lends one. */
  speech?: Speech | null;
}

/** Reads the document out page after page, scrolling the viewer along. */
export function ReadAloudPanel({ doc, onGoToPage, onClose, ...props }: ReadAloudPanelProps) {
  const [speech] = useState(() => (props.speech === undefined ? browserSpeech() : props.speech));
  const texts = usePageTexts(doc, 'Could not read this PDF aloud.');
  const [playing, setPlaying] = useState(false);
  const [paused, setPaused] = useState(false);
  const [speed, setSpeed] = useState<SpeedLabel>('Normal');
  const [current, setCurrent] = useState(0);
  const [voices, setVoices] = useState(() => speech?.voiceCount() ?? 0);
  // Every play gets a new session; events of utterances from an older one are ignored, cancels
  // included.
  const session = useRef(0);
  const latest = useRef({ speed, onGoToPage, speech });
  latest.current = { speed, onGoToPage, speech };

  useEffect(() => speech?.onVoicesChanged(() => setVoices(speech.voiceCount())), [speech]);

  // Leaving the panel in any way silences it.
  useEffect(
    () => () => {
      session.current += 1;
      latest.current.speech?.cancel();
    },
    [],
  );

  const stop = () => {
    session.current += 1;
    speech?.cancel();
    setPlaying(false);
    setPaused(false);
  };

  const play = () => {
    if (!speech || texts.state !== 'ready') return;
    session.current += 1;
    const mine = session.current;
    speech.cancel();
    const queue = pagesToRead(texts.pages, current);
    if (queue.length === 0) return;
    setPlaying(true);
    setPaused(false);
    const speakAt = (at: number) => {
      const page = queue[at]!;
      setCurrent(page);
      latest.current.onGoToPage(page);
      speech.speak(
        texts.pages[page]!,
        rateOf(latest.current.speed),
        () => {
          if (session.current !== mine) return;
          if (at + 1 >= queue.length) {
            setPlaying(false);
            return;
          }
          // WebKitGTK never reports the end of an utterance spoken from inside the previous
          // one's end handler, so the next page starts in a task of its own.
          setTimeout(() => {
            if (session.current === mine) speakAt(at + 1);
          }, 0);
        },
        () => {
          if (session.current !== mine) return;
          setPlaying(false);
          setPaused(false);
        },
      );
    };
    speakAt(0);
  };

  const togglePause = () => {
    if (!speech) return;
    if (paused) speech.resume();
    else speech.pause();
    setPaused(!paused);
  };

  let body;
  if (!speech) {
    body = <Note kind="error">{NO_SPEECH}</Note>;
  } else if (texts.state === 'failed') {
    body = <Note kind="error">{texts.error}</Note>;
  } else if (texts.state === 'preparing') {
    body = <p className="dock-line">Preparing the text…</p>;
  } else {
    body = (
      <>
        <p className="dock-line">Playback follows the page.</p>
        {voices === 0 && <Note kind="warn">{NO_VOICE}</Note>}
        <SegmentedControl<SpeedLabel>
          label="Speed"
          options={SPEEDS.map(({ label }) => ({ value: label, label }))}
          value={speed}
          onChange={setSpeed}
        />
        {playing ? (
          <div className="dock-actions">
            <button type="button" className="button" onClick={togglePause}>
              {paused ? '▶ Resume' : '❚❚ Pause'}
            </button>
            <button type="button" className="button" onClick={stop}>
              ■ Stop
            </button>
          </div>
        ) : (
          <button type="button" className="button button-primary" onClick={play}>
            {current > 0 ? `▶ Play (from page ${current + 1})` : '▶ Play'}
          </button>
        )}
        <p className="dock-line" aria-live="polite">
          {`Reading page ${current + 1} of ${texts.pages.length}.`}
        </p>
      </>
    );
  }

  return (
    <RailPanel
      title="Read aloud"
      onClose={() => {
        stop();
        onClose();
      }}
    >
      <div className="dock-panel">{body}</div>
    </RailPanel>
  );
}
