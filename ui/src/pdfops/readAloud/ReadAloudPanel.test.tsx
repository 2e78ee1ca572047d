import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installTestHost, testDocument, type TestHost } from '../dock/testHost';
import { NO_SPEECH, NO_VOICE, ReadAloudPanel } from './ReadAloudPanel';
import type { Speech } from './speech';

let host: TestHost;

const page = (text: string) => ({ width: 800, height: 1035, spans: [], text, styles: {} });

/** A synthesiser that speaks nothing: the test ends or fails each utterance itself. */
function fakeSpeech(voices = 1) {
  const spoken: { text: string; rate: number; end(): void; fail(): void }[] = [];
  const speech: Speech & { spoken: typeof spoken; calls: string[] } = {
    spoken,
    calls: [],
    speak(text, rate, onEnd, onError) {
      spoken.push({ text, rate, end: onEnd, fail: onError });
    },
    pause: () => void speech.calls.push('pause'),
    resume: () => void speech.calls.push('resume'),
    // As in the browser, cancelling fails what was speaking.
    cancel: () => {
      speech.calls.push('cancel');
      spoken.at(-1)?.fail();
    },
    voiceCount: () => voices,
    onVoicesChanged: () => () => {},
  };
  return speech;
}

beforeEach(() => {
  host = installTestHost({
    pdf_extract_text: () => ({
      pages: ['One.', 'Two.', ' \n', 'Four.', 'Five.'].map(page),
      fullText: '',
    }),
  });
  vi.spyOn(console, 'error').mockImplementation(() => {});
});

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

/** Ends the utterance spoken last and lets the panel go on to the next page. */
const finish = (speech: ReturnType<typeof fakeSpeech>) =>
  act(async () => {
    speech.spoken.at(-1)!.end();
    await new Promise((resolve) => setTimeout(resolve, 0));
  });

const button = (name: string) => screen.getByRole('button', { name }) as HTMLButtonElement;

async function open(speech: Speech | null = fakeSpeech()) {
  const onGoToPage = vi.fn();
  const onClose = vi.fn();
  const view = render(
    <ReadAloudPanel
      doc={testDocument({ blobId: 5 })}
      onGoToPage={onGoToPage}
      onClose={onClose}
      speech={speech}
    />,
  );
  return { onGoToPage, onClose, view };
}

describe('read aloud', () => {
  it('reads page after page, skipping a blank one, following the viewer and the speed', async () => {
    const speech = fakeSpeech();
    const { onGoToPage } = await open(speech);
    expect(screen.getByText('Preparing the text…')).toBeTruthy();
    await screen.findByText('Playback follows the page.');
    expect(screen.getByText('Reading page 1 of 5.')).toBeTruthy();

    fireEvent.click(button('▶ Play'));
    expect(speech.spoken.map(({ text, rate }) => [text, rate])).toEqual([['One.', 1]]);
    // A new speed takes effect with the next page.
    fireEvent.click(button('Fast'));
    await finish(speech);
    await finish(speech);
    expect(speech.spoken.map(({ text, rate }) => [text, rate])).toEqual([
      ['One.', 1],
      ['Two.', 1.5],
      ['Four.', 1.5],
    ]);
    expect(onGoToPage.mock.calls.map(([index]) => index)).toEqual([0, 1, 3]);
    expect(screen.getByText('Reading page 4 of 5.')).toBeTruthy();

    fireEvent.click(button('❚❚ Pause'));
    fireEvent.click(button('▶ Resume'));
    expect(speech.calls).toEqual(['cancel', 'pause', 'resume']);

    // Stopped on page 4: Play starts that page again from its beginning.
    fireEvent.click(button('■ Stop'));
    fireEvent.click(button('▶ Play (from page 4)'));
    expect(speech.spoken.at(-1)!.text).toBe('Four.');
    await finish(speech);
    await finish(speech);
    // The last page ended: back to stopped, on the last page read.
    expect(button('▶ Play (from page 5)')).toBeTruthy();
  });

  it('stops without a word when an utterance fails, and silences itself on closing', async () => {
    const speech = fakeSpeech();
    const { onClose } = await open(speech);
    await screen.findByText('Playback follows the page.');
    fireEvent.click(button('▶ Play'));
    act(() => speech.spoken[0]!.fail());
    expect(button('▶ Play')).toBeTruthy();
    expect(screen.queryByRole('alert')).toBeNull();

    fireEvent.click(button('▶ Play'));
    fireEvent.click(button('Close'));
    expect(speech.calls.at(-1)).toBe('cancel');
    expect(onClose).toHaveBeenCalledOnce();
  });

  it.each([
    ['no synthesiser', null, NO_SPEECH],
    ['a synthesiser without voices', fakeSpeech(0), NO_VOICE],
  ])('says so with %s', async (_, speech, sentence) => {
    await open(speech);
    await waitFor(() => expect(screen.getByText(sentence)).toBeTruthy());
  });

  it('says so when the text cannot be read, and plays nothing on a page-less text', async () => {
    host.answer('pdf_extract_text', () => {
      throw new Error('[parse] damaged beyond repair');
    });
    await open();
    expect((await screen.findByRole('alert')).textContent).toBe('Could not read this PDF aloud.');
    cleanup();

    host.answer('pdf_extract_text', () => ({ pages: [page(''), page('  ')], fullText: '' }));
    const speech = fakeSpeech();
    await open(speech);
    fireEvent.click(await screen.findByRole('button', { name: '▶ Play' }));
    expect(speech.spoken).toEqual([]);
    expect(button('▶ Play')).toBeTruthy();
  });
});
