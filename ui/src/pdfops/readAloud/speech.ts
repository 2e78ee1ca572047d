// The web view's own speech synthesis, behind the few calls read aloud needs, so the panel can
// be driven by a stand-in in tests.

export interface Speech {
  /** Speaks `text` after anything queued; `onEnd` or `onError` follows, exactly one of them. */
  speak(text: string, rate: number, onEnd: () => void, onError: () => void): void;
  pause(): void;
  resume(): void;
  /** Drops everything queued or speaking; what was speaking reports an error. */
  cancel(): void;
  /** How many voices the system offers now; they may arrive a moment after start. */
  voiceCount(): number;
  /** Calls `listener` when the list of voices changes; returns how to stop listening. */
  onVoicesChanged(listener: () => void): () => void;
}

/** The web view's synthesiser, or null where the page has none. */
export function browserSpeech(): Speech | null {
  if (typeof window === 'undefined' || !('speechSynthesis' in window)) return null;
  if (typeof SpeechSynthesisUtterance !== 'function') return null;
  const synth = window.speechSynthesis;
  return {
    speak(text, rate, onEnd, onError) {
      const utterance = new SpeechSynthesisUtterance(text);
      utterance.rate = rate;
      utterance.onend = () => onEnd();
      utterance.onerror = () => onError();
      synth.speak(utterance);
    },
    pause: () => synth.pause(),
    resume: () => synth.resume(),
    cancel: () => synth.cancel(),
    voiceCount: () => synth.getVoices().length,
    onVoicesChanged(listener) {
      synth.addEventListener('voiceschanged', listener);
      return () => synth.removeEventListener('voiceschanged', listener);
    },
  };
}

export const SPEEDS = [
  { label: 'Slow', rate: 0.75 },
  { label: 'Normal', rate: 1 },
  { label: 'Fast', rate: 1.5 },
] as const;

export type SpeedLabel = (typeof SPEEDS)[number]['label'];

export function rateOf(label: SpeedLabel): number {
  return SPEEDS.find((speed) => speed.label === label)?.rate ?? 1;
}

/** The pages from `from` on whose text is not blank, in order. */
export function pagesToRead(texts: readonly string[], from: number): number[] {
  const pages: number[] = [];
  for (let page = Math.max(0, from); page < texts.length; page += 1) {
    if ((texts[page] ?? '').trim() !== '') pages.push(page);
  }
  return pages;
}
