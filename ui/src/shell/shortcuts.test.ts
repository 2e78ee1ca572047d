import { afterEach, describe, expect, it } from 'vitest';
import { chordId, chordLabel, SHORTCUTS, shortcutFor, WINDOW_KEYS } from './shortcuts';

describe('the shortcut table', () => {
  it('gives every key combination to one action only', () => {
    const owners = new Map<string, string>();
    for (const shortcut of SHORTCUTS) {
      for (const chord of shortcut.keys) {
        const id = chordId(chord);
        expect(owners.get(id), `${id} is taken twice`).toBeUndefined();
        owners.set(id, shortcut.action);
      }
    }
  });

  it('leaves the window-wide keys of find and the interface size alone', () => {
    const taken = new Set(SHORTCUTS.flatMap((shortcut) => shortcut.keys.map(chordId)));
    for (const chord of WINDOW_KEYS) expect(taken.has(chordId(chord)), chordId(chord)).toBe(false);
  });

  it.each([
    { chord: { key: 's', ctrl: true, shift: true }, label: 'Ctrl+Shift+S' },
    { chord: { key: 'Tab', ctrl: true, shift: true }, label: 'Ctrl+Shift+Tab' },
    { chord: { key: '?', shift: true }, label: '?' },
    { chord: { key: ' ', shift: true }, label: 'Shift+Space' },
    { chord: { key: 'PageDown' }, label: 'Page Down' },
  ])('writes $label', ({ chord, label }) => {
    expect(chordLabel(chord)).toBe(label);
  });
});

describe('shortcutFor', () => {
  afterEach(() => {
    document.body.innerHTML = '';
  });

  /** Dispatches a key press on `target` and returns the action it asks for. */
  function press(target: Element, init: KeyboardEventInit): string | null {
    let action: string | null = null;
    const listener = (event: Event) => {
      action = shortcutFor(event as KeyboardEvent)?.action ?? null;
    };
    window.addEventListener('keydown', listener);
    target.dispatchEvent(new KeyboardEvent('keydown', { bubbles: true, ...init }));
    window.removeEventListener('keydown', listener);
    return action;
  }

  function element(html: string, selector: string): Element {
    document.body.innerHTML = html;
    const found = document.querySelector(selector);
    if (!found) throw new Error(selector);
    return found;
  }

  it.each([
    {
      name: 'Ctrl+W on the page',
      html: '<div id="t"></div>',
      key: 'w',
      ctrl: true,
      action: 'close-tab',
    },
    { name: 'Cmd+W', html: '<div id="t"></div>', key: 'w', meta: true, action: 'close-tab' },
    {
      name: 'Ctrl+Shift+Z',
      html: '<div id="t"></div>',
      key: 'Z',
      ctrl: true,
      shift: true,
      action: 'redo',
    },
    {
      name: 'Ctrl+Shift+Tab as WebKitGTK names it',
      html: '<div id="t"></div>',
      key: 'Unidentified',
      code: 'Tab',
      ctrl: true,
      shift: true,
      action: 'previous-tab',
    },
    {
      name: '"?" typed with Shift',
      html: '<div id="t"></div>',
      key: '?',
      shift: true,
      action: 'show-shortcuts',
    },
    { name: 'Home on the page', html: '<div id="t"></div>', key: 'Home', action: 'first-page' },
    {
      name: 'Home on a focused tab',
      html: '<div role="tablist"><button id="t"></button></div>',
      key: 'Home',
      action: null,
    },
    { name: 'Space on a button', html: '<button id="t"></button>', key: ' ', action: null },
    { name: 'Space in a field', html: '<input id="t">', key: ' ', action: null },
    { name: '"?" in a field', html: '<input id="t">', key: '?', shift: true, action: null },
    { name: 'Ctrl+Z in a field', html: '<input id="t">', key: 'z', ctrl: true, action: null },
    { name: 'Ctrl+S in a field', html: '<input id="t">', key: 's', ctrl: true, action: 'save' },
    {
      name: 'Ctrl+P while a dialog is open',
      html: '<div aria-modal="true"><p id="t"></p></div>',
      key: 'p',
      ctrl: true,
      action: null,
    },
    {
      name: 'Ctrl+F, which find owns',
      html: '<div id="t"></div>',
      key: 'f',
      ctrl: true,
      action: null,
    },
    {
      name: 'Ctrl+0, which the interface size owns',
      html: '<div id="t"></div>',
      key: '0',
      ctrl: true,
      action: null,
    },
  ])(
    'reads $name as $action',
    ({ html, key, code, ctrl = false, meta = false, shift = false, action }) => {
      const init = { key, code, ctrlKey: ctrl, metaKey: meta, shiftKey: shift };
      expect(press(element(html, '#t'), init)).toBe(action);
    },
  );
});
