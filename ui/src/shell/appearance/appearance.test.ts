import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  applyStoredTheme,
  followSystemTheme,
  installScaleShortcuts,
  readScale,
  readTheme,
  SCALE_KEY,
  scaleLabel,
  SCALE_STEPS,
  setScale,
  setTheme,
  THEME_KEY,
} from '.';

let post: ReturnType<typeof vi.fn<(message: PvHostMessage) => Promise<unknown>>>;
let hostTheme: unknown;

const zoomsSent = () =>
  post.mock.calls
    .filter(([message]) => message.cmd === 'webview_set_zoom')
    .map(([message]) => message.args.factor);

const root = () => document.documentElement;

function press(key: string, modifiers: { ctrlKey?: boolean; metaKey?: boolean } = {}) {
  const event = new KeyboardEvent('keydown', { key, cancelable: true, ...modifiers });
  window.dispatchEvent(event);
  return event;
}

function failStorage(method: 'getItem' | 'setItem') {
  vi.spyOn(Storage.prototype, method).mockImplementation(() => {
    throw new Error('storage is not available');
  });
}

beforeEach(() => {
  localStorage.clear();
  delete root().dataset.theme;
  delete root().dataset.system;
  hostTheme = 'light';
  post = vi.fn(async ({ cmd }: PvHostMessage) => (cmd === 'window_theme' ? hostTheme : null));
  vi.stubGlobal('webkit', { messageHandlers: { pv: { postMessage: post } } });
});

describe('theme', () => {
  it.each([
    { stored: null, reads: 'light' },
    { stored: 'light', reads: 'light' },
    { stored: 'dark', reads: 'dark' },
    { stored: 'system', reads: 'system' },
    { stored: 'blue', reads: 'light' },
    { stored: 'Dark', reads: 'light' },
    { stored: '', reads: 'light' },
  ])('a stored theme of $stored reads as $reads', ({ stored, reads }) => {
    if (stored !== null) localStorage.setItem(THEME_KEY, stored);
    expect(readTheme()).toBe(reads);
    applyStoredTheme();
    expect(root().dataset.theme).toBe(reads);
  });

  it('reads light when storage cannot be read', () => {
    localStorage.setItem(THEME_KEY, 'dark');
    failStorage('getItem');
    expect(readTheme()).toBe('light');
  });

  it('puts a chosen theme on the root and stores it, even when storing fails', () => {
    setTheme('dark');
    expect(root().dataset.theme).toBe('dark');
    expect(localStorage.getItem(THEME_KEY)).toBe('dark');

    failStorage('setItem');
    setTheme('system');
    expect(root().dataset.theme).toBe('system');
    expect(localStorage.getItem(THEME_KEY)).toBe('dark');
  });

  it('follows the desktop’s dark preference live, and stops when told', async () => {
    hostTheme = 'dark';
    const stop = followSystemTheme();
    await vi.waitFor(() => expect(root().dataset.system).toBe('dark'));

    window.__pvHost?.emit('theme-changed', 'light');
    expect(root().dataset.system).toBe('light');
    window.__pvHost?.emit('theme-changed', 'dark');
    expect(root().dataset.system).toBe('dark');
    window.__pvHost?.emit('theme-changed', 'sepia');
    expect(root().dataset.system).toBe('dark');

    stop();
    window.__pvHost?.emit('theme-changed', 'light');
    expect(root().dataset.system).toBe('dark');
  });

  it('lets a change that arrives first win over a late answer to the first query', async () => {
    let answer!: (theme: string) => void;
    post.mockImplementation(({ cmd }) =>
      cmd === 'window_theme' ? new Promise((resolve) => (answer = resolve)) : Promise.resolve(null),
    );
    const stop = followSystemTheme();
    window.__pvHost?.emit('theme-changed', 'dark');
    answer('light');
    await Promise.resolve();
    await Promise.resolve();
    expect(root().dataset.system).toBe('dark');
    stop();
  });
});

describe('interface scale', () => {
  it('labels the six steps as percentages', () => {
    expect(SCALE_STEPS.map(scaleLabel)).toEqual(['90%', '100%', '115%', '130%', '150%', '175%']);
  });

  it.each([
    { stored: null, reads: 1 },
    { stored: '0.9', reads: 0.9 },
    { stored: '1.15', reads: 1.15 },
    { stored: '1.75', reads: 1.75 },
    { stored: '1.2', reads: 1 },
    { stored: '2', reads: 1 },
    { stored: 'large', reads: 1 },
    { stored: '', reads: 1 },
  ])('a stored scale of $stored reads as $reads', ({ stored, reads }) => {
    if (stored !== null) localStorage.setItem(SCALE_KEY, stored);
    expect(readScale()).toBe(reads);
  });

  it('reads 100 % when storage cannot be read', () => {
    localStorage.setItem(SCALE_KEY, '1.5');
    failStorage('getItem');
    expect(readScale()).toBe(1);
  });

  describe('shortcuts', () => {
    let uninstall: () => void = () => {};
    afterEach(() => uninstall());

    it('applies the stored scale when installed', () => {
      localStorage.setItem(SCALE_KEY, '1.3');
      uninstall = installScaleShortcuts();
      expect(zoomsSent()).toEqual([1.3]);
    });

    it.each([
      { stored: '1.2', key: '=', stores: '1.15', why: 'steps up from 100 % when not a step' },
      { stored: '1', key: '+', stores: '1.15', why: 'steps up with plus' },
      { stored: '1.5', key: '=', stores: '1.75', why: 'reaches the top step' },
      { stored: '1.75', key: '+', stores: '1.75', why: 'stays at 175 %' },
      { stored: '1.15', key: '-', stores: '1', why: 'steps down with minus' },
      { stored: '1', key: '_', stores: '0.9', why: 'steps down with underscore' },
      { stored: '0.9', key: '-', stores: '0.9', why: 'stays at 90 %' },
      { stored: '1.75', key: '0', stores: '1', why: 'returns to 100 % from the top' },
      { stored: '0.9', key: '0', stores: '1', why: 'returns to 100 % from the bottom' },
    ])('Ctrl+"$key" at $stored $why', ({ stored, key, stores }) => {
      localStorage.setItem(SCALE_KEY, stored);
      uninstall = installScaleShortcuts();
      post.mockClear();

      const event = press(key, { ctrlKey: true });

      expect(event.defaultPrevented).toBe(true);
      expect(localStorage.getItem(SCALE_KEY)).toBe(stores);
      expect(zoomsSent()).toEqual([Number(stores)]);
    });

    it('answers Cmd as Ctrl and ignores the keys without either', () => {
      uninstall = installScaleShortcuts();
      post.mockClear();

      const plain = press('=');
      const otherKey = press('f', { ctrlKey: true });
      expect(plain.defaultPrevented).toBe(false);
      expect(otherKey.defaultPrevented).toBe(false);
      expect(zoomsSent()).toEqual([]);

      press('=', { metaKey: true });
      expect(localStorage.getItem(SCALE_KEY)).toBe('1.15');
    });

    it('stops listening once uninstalled', () => {
      installScaleShortcuts()();
      post.mockClear();
      press('=', { ctrlKey: true });
      expect(zoomsSent()).toEqual([]);
      expect(localStorage.getItem(SCALE_KEY)).toBeNull();
    });
  });

  it('still zooms the window when the scale cannot be stored', () => {
    failStorage('setItem');
    setScale(1.5);
    expect(zoomsSent()).toEqual([1.5]);
  });

  it('stores the scale even when the window cannot zoom', async () => {
    post.mockRejectedValue('The web view could not zoom.');
    setScale(1.3);
    // The refusal is swallowed: no unhandled rejection fails the run.
    await Promise.resolve();
    expect(localStorage.getItem(SCALE_KEY)).toBe('1.3');
  });
});
