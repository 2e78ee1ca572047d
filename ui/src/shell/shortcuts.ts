import { useEffect, useLayoutEffect, useRef } from 'react';

/** Everything the reader's keys can do. */
export type ShortcutAction =
  | 'open'
  | 'save'
  | 'close-tab'
  | 'next-tab'
  | 'previous-tab'
  | 'undo'
  | 'redo'
  | 'print'
  | 'go-to-page'
  | 'toggle-outline'
  | 'fit-page'
  | 'fit-width'
  | 'first-page'
  | 'last-page'
  | 'next-page'
  | 'previous-page'
  | 'scroll-down'
  | 'scroll-up'
  | 'show-shortcuts';

/**
 * One key combination. `key` is KeyboardEvent.key (letters in lower case). Ctrl stands for Cmd
 * as well. Shift counts only for letters and named keys: for "?" or "+" it is part of the key.
 */
export interface KeyChord {
  key: string;
  ctrl?: boolean;
  shift?: boolean;
  alt?: boolean;
}

export interface Shortcut {
  action: ShortcutAction;
  label: string;
  keys: KeyChord[];
  /** Page keys act on the document's pages; they give way wherever the focus uses them. */
  kind: 'command' | 'page';
}

const ctrl = (key: string, shift = false): KeyChord => ({ key, ctrl: true, shift });
const plain = (key: string, shift = false): KeyChord => ({ key, shift });

export const SHORTCUTS: readonly Shortcut[] = [
  { action: 'open', label: 'Open a PDF', keys: [ctrl('o')], kind: 'command' },
  // Saving always asks where: both keys save a copy under a chosen name.
  { action: 'save', label: 'Save as', keys: [ctrl('s'), ctrl('s', true)], kind: 'command' },
  { action: 'close-tab', label: 'Close the tab', keys: [ctrl('w')], kind: 'command' },
  { action: 'next-tab', label: 'Next tab', keys: [ctrl('Tab')], kind: 'command' },
  { action: 'previous-tab', label: 'Previous tab', keys: [ctrl('Tab', true)], kind: 'command' },
  { action: 'undo', label: 'Undo', keys: [ctrl('z')], kind: 'command' },
  { action: 'redo', label: 'Redo', keys: [ctrl('y'), ctrl('z', true)], kind: 'command' },
  { action: 'print', label: 'Print', keys: [ctrl('p')], kind: 'command' },
  { action: 'go-to-page', label: 'Go to page', keys: [ctrl('g')], kind: 'command' },
  {
    action: 'toggle-outline',
    label: 'Show or hide the outline',
    keys: [plain('F9')],
    kind: 'command',
  },
  { action: 'fit-page', label: 'Fit page', keys: [ctrl('1')], kind: 'command' },
  { action: 'fit-width', label: 'Fit width', keys: [ctrl('2')], kind: 'command' },
  { action: 'first-page', label: 'First page', keys: [plain('Home')], kind: 'page' },
  { action: 'last-page', label: 'Last page', keys: [plain('End')], kind: 'page' },
  {
    action: 'next-page',
    label: 'Next page',
    keys: [plain('PageDown'), plain(' '), plain('ArrowRight')],
    kind: 'page',
  },
  {
    action: 'previous-page',
    label: 'Previous page',
    keys: [plain('PageUp'), plain(' ', true), plain('ArrowLeft')],
    kind: 'page',
  },
  { action: 'scroll-down', label: 'Scroll down', keys: [plain('ArrowDown')], kind: 'page' },
  { action: 'scroll-up', label: 'Scroll up', keys: [plain('ArrowUp')], kind: 'page' },
  { action: 'show-shortcuts', label: 'Keyboard shortcuts', keys: [plain('?')], kind: 'command' },
];

/**
 * The keys the workspace already gives to the whole window (find and the interface size). The
 * table above must never take one of these.
 */
export const WINDOW_KEYS: readonly KeyChord[] = [
  ctrl('f'),
  ctrl('='),
  ctrl('+'),
  ctrl('-'),
  ctrl('_'),
  ctrl('0'),
];

/** Whether Shift is part of the key itself ("?", "+") rather than a modifier. */
function shiftIsInKey(key: string): boolean {
  return key.length === 1 && key.toLowerCase() === key.toUpperCase() && key !== ' ';
}

/** A chord's identity, for comparing chords and finding clashes. */
export function chordId(chord: KeyChord): string {
  const key = chord.key.length === 1 ? chord.key.toLowerCase() : chord.key;
  const shift = !shiftIsInKey(key) && chord.shift === true;
  return `${chord.ctrl ? 'Ctrl+' : ''}${chord.alt ? 'Alt+' : ''}${shift ? 'Shift+' : ''}${key}`;
}

const KEY_NAMES: Record<string, string> = {
  ' ': 'Space',
  PageDown: 'Page Down',
  PageUp: 'Page Up',
  ArrowRight: '→',
  ArrowLeft: '←',
  ArrowDown: '↓',
  ArrowUp: '↑',
};

/** How a chord is written for people: "Ctrl+Shift+S", "Page Down". */
export function chordLabel(chord: KeyChord): string {
  const key =
    KEY_NAMES[chord.key] ?? (chord.key.length === 1 ? chord.key.toUpperCase() : chord.key);
  const shift = chord.shift && !shiftIsInKey(chord.key);
  return `${chord.ctrl ? 'Ctrl+' : ''}${chord.alt ? 'Alt+' : ''}${shift ? 'Shift+' : ''}${key}`;
}

const BY_CHORD = new Map<string, Shortcut>(
  SHORTCUTS.flatMap((shortcut) => shortcut.keys.map((chord) => [chordId(chord), shortcut])),
);

function chordOf(event: KeyboardEvent): KeyChord {
  // WebKitGTK names Shift+Tab's key (ISO_Left_Tab) "Unidentified"; its code is still Tab.
  const key = event.key === 'Unidentified' && event.code === 'Tab' ? 'Tab' : event.key;
  return {
    key,
    ctrl: event.ctrlKey || event.metaKey,
    shift: event.shiftKey,
    alt: event.altKey,
  };
}

function isEditable(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  return (
    target.isContentEditable ||
    target instanceof HTMLInputElement ||
    target instanceof HTMLTextAreaElement ||
    target instanceof HTMLSelectElement
  );
}

/**
 * The shortcut a key press asks for, or null. Keys give way to what the focus is in: typing in
 * a field (and its own undo), the tab strip's and the outline's own arrows, a button's Space, and any modal dialog
 * (which has the window's keys to itself).
 */
export function shortcutFor(event: KeyboardEvent): Shortcut | null {
  if (event.defaultPrevented || event.isComposing) return null;
  const shortcut = BY_CHORD.get(chordId(chordOf(event)));
  if (!shortcut) return null;
  const target = event.target instanceof Element ? event.target : null;
  if (document.querySelector('[aria-modal="true"]')) return null;
  // A field keeps its typing and its own undo; the window's commands still reach through it.
  if (
    isEditable(target) &&
    (shortcut.kind === 'page' ||
      !(event.ctrlKey || event.metaKey) ||
      shortcut.action === 'undo' ||
      shortcut.action === 'redo')
  ) {
    return null;
  }
  if (shortcut.kind === 'page' && target) {
    if (target.closest('[role="tablist"], [role="tree"]')) return null;
    if (event.key === ' ' && target.closest('button, a, [role="button"]')) return null;
  }
  return shortcut;
}

/**
 * Listens to the whole window for the actions in `handlers`; an action without a handler does
 * nothing and leaves the key to the page. A handled key stops its default action.
 */
export function useShortcuts(
  enabled: boolean,
  handlers: Partial<Record<ShortcutAction, () => void>>,
): void {
  const latest = useRef(handlers);
  useLayoutEffect(() => {
    latest.current = handlers;
  });
  useEffect(() => {
    if (!enabled) return;
    const onKeyDown = (event: KeyboardEvent) => {
      const shortcut = shortcutFor(event);
      const handler = shortcut && latest.current[shortcut.action];
      if (!handler) return;
      event.preventDefault();
      handler();
    };
    window.addEventListener('keydown', onKeyDown);
    return () => window.removeEventListener('keydown', onKeyDown);
  }, [enabled]);
}
