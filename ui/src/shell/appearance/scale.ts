import { useEffect, useState } from 'react';
import { setWebviewZoom } from '../../bridge';
import { changeSignal, readPreference, writePreference } from './storage';

export const SCALE_KEY = 'ui-scale';
export const SCALE_STEPS: readonly number[] = [0.9, 1, 1.15, 1.3, 1.5, 1.75];
const DEFAULT_SCALE = 1;

const scaleChanged = changeSignal<number>();

export function scaleLabel(step: number): string {
  return `${Math.round(step * 100)}%`;
}

/** The stored scale when it is one of the steps; otherwise, or when unreadable, 100 %. */
export function readScale(): number {
  const stored = readPreference(SCALE_KEY);
  if (stored === null) return DEFAULT_SCALE;
  const value = Number(stored);
  return SCALE_STEPS.includes(value) ? value : DEFAULT_SCALE;
}

function applyZoom(value: number): void {
  setWebviewZoom(value).catch(() => {
    // The window keeps its old zoom; the stored value applies at the next start.
  });
}

/** Stores the scale and zooms the whole window, text and layout, to it. */
export function setScale(value: number): void {
  writePreference(SCALE_KEY, String(value));
  applyZoom(value);
  scaleChanged.emit(value);
}

/** One step up (+1) or down (−1) from the stored scale, stopping at either end. */
export function stepScale(step: 1 | -1): void {
  const at = SCALE_STEPS.indexOf(readScale());
  const from = at < 0 ? SCALE_STEPS.indexOf(DEFAULT_SCALE) : at;
  const to = Math.min(SCALE_STEPS.length - 1, Math.max(0, from + step));
  setScale(SCALE_STEPS[to] as number);
}

type ScaleShortcut = 'up' | 'down' | 'reset';

export function scaleShortcutFor(
  event: Pick<KeyboardEvent, 'key' | 'ctrlKey' | 'metaKey'>,
): ScaleShortcut | null {
  if (!event.ctrlKey && !event.metaKey) return null;
  switch (event.key) {
    case '=':
    case '+':
      return 'up';
    case '-':
    case '_':
      return 'down';
    case '0':
      return 'reset';
    default:
      return null;
  }
}

/**
 * Applies the stored scale and answers Ctrl or Cmd with plus, minus and 0 anywhere in the
 * window. Returns the uninstall.
 */
export function installScaleShortcuts(target: Window = window): () => void {
  applyZoom(readScale());
  const onKeyDown = (event: KeyboardEvent) => {
    const shortcut = scaleShortcutFor(event);
    if (!shortcut) return;
    // Otherwise the web view zooms or types as well.
    event.preventDefault();
    if (shortcut === 'reset') setScale(DEFAULT_SCALE);
    else stepScale(shortcut === 'up' ? 1 : -1);
  };
  target.addEventListener('keydown', onKeyDown);
  return () => target.removeEventListener('keydown', onKeyDown);
}

/** The interface scale as last set in this window, starting from the stored one. */
export function useScale(): number {
  const [scale, setScaleState] = useState(readScale);
  useEffect(() => scaleChanged.subscribe(setScaleState), []);
  return scale;
}
