import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { App } from './App';
import { applyStoredTheme } from './appearance';

const OFFLINE_TIP = 'No internet connection. Cloud tools are unavailable';

let hostOnline: boolean;
let post: ReturnType<typeof vi.fn<(message: PvHostMessage) => Promise<unknown>>>;

const commandsSent = () => post.mock.calls.map(([message]) => message.cmd);
const windowCommands = () => commandsSent().filter((cmd) => cmd !== 'window_is_maximized');

async function renderApp() {
  render(<App />);
  // Let the first connectivity and maximised-state answers land.
  await waitFor(() => expect(commandsSent()).toContain('network_online'));
  await act(async () => {});
  post.mockClear();
}

beforeEach(() => {
  localStorage.clear();
  delete document.documentElement.dataset.theme;
  delete document.documentElement.dataset.system;
  hostOnline = true;
  post = vi.fn(async ({ cmd }: PvHostMessage) => {
    if (cmd === 'network_online') return hostOnline;
    if (cmd === 'window_is_maximized') return false;
    if (cmd === 'window_theme') return 'light';
    if (cmd === 'app_version') return '1.2.8';
    return null;
  });
  vi.stubGlobal('webkit', { messageHandlers: { pv: { postMessage: post } } });
});

afterEach(cleanup);

describe('title bar', () => {
  it.each([
    { press: 'a primary click', init: { button: 0, detail: 1 }, sent: ['window_start_dragging'] },
    { press: 'a double click', init: { button: 0, detail: 2 }, sent: ['window_toggle_maximize'] },
    { press: 'a secondary click', init: { button: 2, detail: 1 }, sent: [] },
  ])('on $press in the drag region sends $sent', async ({ init, sent }) => {
    await renderApp();
    const region = document.querySelector('[data-drag-region]');
    if (!region) throw new Error('no drag region');
    fireEvent.mouseDown(region, init);
    expect(windowCommands()).toEqual(sent);
  });

  it.each([
    ['Minimize', 'window_minimize'],
    ['Maximize', 'window_toggle_maximize'],
    ['Close', 'window_close'],
  ])('the %s button sends %s', async (name, cmd) => {
    await renderApp();
    fireEvent.click(screen.getByRole('button', { name }));
    expect(windowCommands()).toEqual([cmd]);
  });

  it('shows the offline badge while the host or the engine reports no connection', async () => {
    hostOnline = false;
    await renderApp();
    expect(screen.getByText('Offline').getAttribute('title')).toBe(OFFLINE_TIP);

    act(() => window.dispatchEvent(new Event('online')));
    expect(screen.queryByText('Offline')).toBeNull();

    act(() => window.__pvHost?.emit('online-changed', false));
    expect(screen.getByTitle(OFFLINE_TIP).textContent).toBe('Offline');
  });

  it('keeps a file dropped on the page from navigating away', async () => {
    await renderApp();
    for (const type of ['dragover', 'drop']) {
      const event = new Event(type, { cancelable: true });
      window.dispatchEvent(event);
      expect(event.defaultPrevented).toBe(true);
    }
  });
});

describe('start-up', () => {
  it('zooms to the stored interface size and sends the day’s usage ping once', async () => {
    localStorage.setItem('ui-scale', '1.3');
    render(<App />);
    await waitFor(() => expect(commandsSent()).toContain('network_online'));
    const zooms = post.mock.calls.filter(([message]) => message.cmd === 'webview_set_zoom');
    expect(zooms.map(([message]) => message.args)).toEqual([{ factor: 1.3 }]);
    expect(commandsSent().filter((cmd) => cmd === 'send_telemetry_ping')).toHaveLength(1);
    expect(Number(localStorage.getItem('pv:telemetry-last'))).toBeGreaterThan(0);
  });

  it('sends no usage ping when sharing is off', async () => {
    localStorage.setItem('pv:telemetry', 'off');
    await renderApp();
    expect(localStorage.getItem('pv:telemetry-last')).toBeNull();
  });

  it('switches the palette live when the desktop turns dark while “System” is chosen', async () => {
    localStorage.setItem('pv:theme', 'system');
    applyStoredTheme();
    await renderApp();
    const root = document.documentElement;
    expect(root.dataset).toMatchObject({ theme: 'system', system: 'light' });
    act(() => window.__pvHost?.emit('theme-changed', 'dark'));
    expect(root.dataset).toMatchObject({ theme: 'system', system: 'dark' });
  });
});

describe('settings', () => {
  it('opens from the title bar, switches the theme at once and closes with Done', async () => {
    await renderApp();
    expect(screen.queryByRole('dialog', { name: 'Settings' })).toBeNull();

    fireEvent.click(screen.getByRole('button', { name: 'Settings' }));
    const dialog = screen.getByRole('dialog', { name: 'Settings' });
    const dark = within(dialog).getByRole('button', { name: /^Dark/ });
    expect(dark.getAttribute('aria-pressed')).toBe('false');

    fireEvent.click(dark);
    expect(document.documentElement.dataset.theme).toBe('dark');
    expect(localStorage.getItem('pv:theme')).toBe('dark');
    expect(dark.getAttribute('aria-pressed')).toBe('true');

    fireEvent.click(within(dialog).getByRole('button', { name: 'Done' }));
    expect(screen.queryByRole('dialog', { name: 'Settings' })).toBeNull();

    fireEvent.click(screen.getByRole('button', { name: 'Settings' }));
    expect(
      within(screen.getByRole('dialog', { name: 'Settings' }))
        .getByRole('button', { name: /^Dark/ })
        .getAttribute('aria-pressed'),
    ).toBe('true');
  });
});
