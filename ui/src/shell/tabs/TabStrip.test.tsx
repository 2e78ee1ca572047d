import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeHost, type FakeHost } from '../store/fakeHost';
import { DocumentProvider, useDocument, type DocumentContextValue } from '../store';
import { TabStrip } from './TabStrip';

vi.mock('../../bridge', (original) =>
  import('../store/fakeHostModules').then((m) => m.bridgeModule(original)),
);
vi.mock('../rendering', (original) =>
  import('../store/fakeHostModules').then((m) => m.renderingModule(original)),
);

let host: FakeHost;
let store: DocumentContextValue;

function Probe() {
  store = useDocument();
  return null;
}

async function renderStrip(...paths: string[]) {
  render(
    <DocumentProvider>
      <Probe />
      <TabStrip />
    </DocumentProvider>,
  );
  for (const path of paths) {
    host.files.set(path, 'pdf');
    await act(() => store.openPath(path));
  }
}

const tabNames = () => screen.getAllByRole('tab').map((tab) => tab.getAttribute('aria-label'));
const selectedTab = () => screen.getByRole('tab', { selected: true });
const press = (key: string) => act(() => void fireEvent.keyDown(document.activeElement!, { key }));

beforeEach(() => {
  host = installFakeHost();
});

afterEach(cleanup);

describe('TabStrip', () => {
  it('shows only while a document is open', async () => {
    await renderStrip();
    expect(screen.queryByRole('tablist')).toBeNull();
    host.files.set('/a.pdf', 'pdf');
    await act(() => store.openPath('/a.pdf'));
    expect(screen.getByRole('tablist', { name: 'Home and open documents' })).toBeTruthy();
    act(() => store.goHome());
    expect(screen.getByRole('tablist')).toBeTruthy();
  });

  it('names the tabs, marks unsaved ones and keeps only the selected tab in the focus order', async () => {
    await renderStrip('/a.pdf', '/Quarterly report.pdf');
    await act(() => store.replace(host.blob()));

    expect(tabNames()).toEqual(['Home', 'a.pdf', 'Quarterly report.pdf, unsaved changes']);
    const home = screen.getByRole('tab', { name: 'Home' });
    expect(home.title).toBe('Home: recent files, your Drive and all tools');
    const report = screen.getByRole('tab', { name: 'Quarterly report.pdf, unsaved changes' });
    expect(report.title).toBe('Quarterly report.pdf');
    expect(report.getAttribute('aria-selected')).toBe('true');
    expect(screen.getAllByRole('tab').map((tab) => tab.tabIndex)).toEqual([-1, -1, 0]);

    const close = screen.getByRole('button', { name: 'Close a.pdf' });
    expect(close.title).toBe('Close');
    expect(screen.getByTitle('Add a document').textContent).toBe('+');
  });

  it('selects tabs by click and goes home from Home and “+”', async () => {
    await renderStrip('/a.pdf', '/b.pdf');
    fireEvent.click(screen.getByRole('tab', { name: 'a.pdf' }));
    expect(store.doc?.name).toBe('a.pdf');
    fireEvent.click(screen.getByRole('tab', { name: 'Home' }));
    expect(store.activeId).toBeNull();
    fireEvent.click(screen.getByRole('tab', { name: 'b.pdf' }));
    fireEvent.click(screen.getByTitle('Add a document'));
    expect(store.activeId).toBeNull();
  });

  it('moves with the arrow keys, wrapping through Home, and with Home and End', async () => {
    await renderStrip('/a.pdf', '/b.pdf', '/c.pdf');
    act(() => screen.getByRole('tab', { name: 'c.pdf' }).focus());

    press('ArrowRight');
    expect(selectedTab().getAttribute('aria-label')).toBe('Home');
    expect(store.activeId).toBeNull();
    expect(document.activeElement).toBe(selectedTab());

    press('ArrowRight');
    expect(store.doc?.name).toBe('a.pdf');
    expect(document.activeElement).toBe(screen.getByRole('tab', { name: 'a.pdf' }));

    press('ArrowLeft');
    press('ArrowLeft');
    expect(store.doc?.name).toBe('c.pdf');
    expect(document.activeElement).toBe(screen.getByRole('tab', { name: 'c.pdf' }));

    press('Home');
    expect(store.activeId).toBeNull();
    expect(document.activeElement?.getAttribute('aria-label')).toBe('Home');

    press('End');
    expect(store.doc?.name).toBe('c.pdf');
    expect(document.activeElement).toBe(screen.getByRole('tab', { name: 'c.pdf' }));

    press('End');
    expect(document.activeElement).toBe(screen.getByRole('tab', { name: 'c.pdf' }));
  });

  it('closes a document tab with Delete or Backspace, but not Home', async () => {
    await renderStrip('/a.pdf', '/b.pdf');
    act(() => screen.getByRole('tab', { name: 'b.pdf' }).focus());
    press('Delete');
    expect(store.tabs.map((t) => t.name)).toEqual(['a.pdf']);

    act(() => screen.getByRole('tab', { name: 'a.pdf' }).focus());
    press('Backspace');
    expect(store.tabs).toEqual([]);

    await act(async () => {
      host.files.set('/c.pdf', 'pdf');
      await store.openPath('/c.pdf');
    });
    act(() => store.goHome());
    act(() => screen.getByRole('tab', { name: 'Home' }).focus());
    press('Delete');
    press('Backspace');
    expect(store.tabs.map((t) => t.name)).toEqual(['c.pdf']);
  });

  it('asks before closing an unsaved tab from the keyboard', async () => {
    await renderStrip('/a.pdf', '/b.pdf');
    await act(() => store.replace(host.blob()));
    act(() => store.switchTab(store.tabs[0]!.id));
    act(() => screen.getByRole('tab', { name: 'b.pdf, unsaved changes' }).focus());
    press('Delete');
    expect(store.confirmCloseId).toBe(store.tabs[1]?.id);
    expect(store.doc?.name).toBe('b.pdf');
  });

  it('closes with the “✕” button without selecting the tab first', async () => {
    await renderStrip('/a.pdf', '/b.pdf', '/c.pdf');
    const strip = screen.getByRole('tablist');
    fireEvent.click(within(strip).getByRole('button', { name: 'Close a.pdf' }));
    expect(store.tabs.map((t) => t.name)).toEqual(['b.pdf', 'c.pdf']);
    expect(store.doc?.name).toBe('c.pdf');
  });
});

describe('TabStrip with more tabs than fit', () => {
  // jsdom lays nothing out: twelve tabs of 125 px in a strip that shows 500 px.
  let scrollLeft: number;
  beforeEach(() => {
    scrollLeft = 0;
    vi.spyOn(HTMLElement.prototype, 'clientWidth', 'get').mockReturnValue(500);
    vi.spyOn(HTMLElement.prototype, 'scrollWidth', 'get').mockReturnValue(1500);
    vi.spyOn(HTMLElement.prototype, 'offsetWidth', 'get').mockReturnValue(125);
    vi.spyOn(HTMLElement.prototype, 'offsetLeft', 'get').mockImplementation(function (
      this: HTMLElement,
    ) {
      return [...(this.parentElement?.children ?? [])].indexOf(this) * 125;
    });
    Object.defineProperty(HTMLElement.prototype, 'scrollLeft', {
      configurable: true,
      get: () => scrollLeft,
      set: (value: number) => void (scrollLeft = Math.max(0, Math.min(1000, value))),
    });
  });
  afterEach(() => {
    delete (HTMLElement.prototype as { scrollLeft?: unknown }).scrollLeft;
  });

  const button = (name: string) => screen.getByRole('button', { name }) as HTMLButtonElement;

  it('scrolls by its buttons and the wheel, and keeps “+” outside what scrolls', async () => {
    const paths = Array.from({ length: 12 }, (_, index) => `/doc-${index + 1}.pdf`);
    await renderStrip(...paths);
    // The newest tab is active, so the strip opened at its far end.
    expect(scrollLeft).toBe(1000);
    expect([button('Scroll tabs left').disabled, button('Scroll tabs right').disabled]).toEqual([
      false,
      true,
    ]);
    fireEvent.click(button('Scroll tabs left'));
    expect(scrollLeft).toBe(600);
    expect(button('Scroll tabs right').disabled).toBe(false);

    const docs = document.querySelector('.tabstrip-docs') as HTMLElement;
    const wheel = new WheelEvent('wheel', { deltaY: -250, cancelable: true });
    act(() => void docs.dispatchEvent(wheel));
    expect(scrollLeft).toBe(350);
    expect(wheel.defaultPrevented).toBe(true);

    const add = screen.getByRole('button', { name: '+' });
    expect(docs.contains(add)).toBe(false);
    expect(tabNames()).toHaveLength(13);
  });
});
