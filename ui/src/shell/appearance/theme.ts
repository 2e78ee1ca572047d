import { useEffect, useState } from 'react';
import { onSystemThemeChange, systemTheme } from '../../bridge';
import { changeSignal, readPreference, writePreference } from './storage';

export type ThemeChoice = 'light' | 'dark' | 'system';

export const THEME_KEY = 'pv:theme';

/** In the order the settings dialog shows them. */
export const THEME_CHOICES: readonly ThemeChoice[] = ['system', 'light', 'dark'];

const themeChanged = changeSignal<ThemeChoice>();

function isThemeChoice(value: unknown): value is ThemeChoice {
  return value === 'light' || value === 'dark' || value === 'system';
}

/** The stored theme; anything else, or storage that cannot be read, is light. */
export function readTheme(): ThemeChoice {
  const stored = readPreference(THEME_KEY);
  return isThemeChoice(stored) ? stored : 'light';
}

// The root carries the choice in data-theme and, for "system", the desktop's preference in
// data-system; the style sheet picks the palette from the two.
function putOnRoot(theme: ThemeChoice, root: HTMLElement = document.documentElement): void {
  root.dataset.theme = theme;
}

function putSystemOnRoot(dark: boolean, root: HTMLElement = document.documentElement): void {
  root.dataset.system = dark ? 'dark' : 'light';
}

export function setTheme(theme: ThemeChoice): void {
  putOnRoot(theme);
  writePreference(THEME_KEY, theme);
  themeChanged.emit(theme);
}

/**
 * Runs before the first render so the window never flashes the wrong palette. The host answers
 * the desktop's preference only asynchronously, so "system" starts from the web view's own
 * reading of it.
 */
export function applyStoredTheme(root: HTMLElement = document.documentElement): void {
  putOnRoot(readTheme(), root);
  const query =
    typeof window.matchMedia === 'function'
      ? window.matchMedia('(prefers-color-scheme: dark)')
      : null;
  putSystemOnRoot(query?.matches ?? false, root);
}

/** Keeps data-system in step with the host's dark preference, live. Returns the unsubscribe. */
export function followSystemTheme(root: HTMLElement = document.documentElement): () => void {
  // A change that arrives while the first query is in flight is newer than its answer.
  let changed = false;
  let live = true;
  const stop = onSystemThemeChange((theme) => {
    if (theme !== 'dark' && theme !== 'light') return;
    changed = true;
    putSystemOnRoot(theme === 'dark', root);
  });
  systemTheme().then(
    (theme) => {
      if (live && !changed && (theme === 'dark' || theme === 'light')) {
        putSystemOnRoot(theme === 'dark', root);
      }
    },
    () => {
      // Without an answer the web view's own reading stands.
    },
  );
  return () => {
    live = false;
    stop();
  };
}

/** The current theme choice, following changes made anywhere in the window. */
export function useTheme(): ThemeChoice {
  const [theme, setThemeState] = useState(readTheme);
  useEffect(() => themeChanged.subscribe(setThemeState), []);
  return theme;
}
