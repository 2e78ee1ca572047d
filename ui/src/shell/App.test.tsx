import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { App } from './App';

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
  hostOnline = true;
  post = vi.fn(async ({ cmd }: PvHostMessage) => {
    if (cmd === 'network_online') return hostOnline;
    if (cmd === 'window_is_maximized') return false;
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
