import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { StrictMode } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { destroyWindow, getStartupFile, saveBlobHandleAs } from '../../bridge';
import { installFakeHost, type FakeHost } from './fakeHost';
import {
  CloseConfirmDialog,
  DocumentProvider,
  PasswordPrompt,
  QuitDialog,
  useDocument,
  type DocumentContextValue,
} from './index';

vi.mock('../../bridge', (original) =>
  import('./fakeHostModules').then((m) => m.bridgeModule(original)),
);
vi.mock('../rendering', (original) =>
  import('./fakeHostModules').then((m) => m.renderingModule(original)),
);

let host: FakeHost;
let current: DocumentContextValue;
let post: ReturnType<typeof vi.fn<(message: PvHostMessage) => Promise<unknown>>>;

function Probe() {
  current = useDocument();
  return null;
}

function renderStore() {
  return render(
    <DocumentProvider>
      <Probe />
      <PasswordPrompt />
      <CloseConfirmDialog />
      <QuitDialog />
    </DocumentProvider>,
  );
}

async function openPaths(...paths: string[]) {
  for (const path of paths) {
    host.files.set(path, 'pdf');
    await act(() => current.openPath(path));
  }
}

async function makeActiveDirty() {
  await act(() => current.replace(host.blob()));
}

const emit = (event: string, payload: unknown) => window.__pvHost?.emit(event, payload);
// Files later launches handed to the host, waiting for the page to take them.
let launchInbox: string[];
const handOver = (path: string) => {
  launchInbox.push(path);
  emit('open-file', null);
};

beforeEach(() => {
  host = installFakeHost();
  launchInbox = [];
  post = vi.fn(async (message: PvHostMessage) =>
    message.cmd === 'launch_files_take' ? launchInbox.splice(0) : null,
  );
  vi.stubGlobal('webkit', { messageHandlers: { pv: { postMessage: post } } });
});

afterEach(cleanup);

describe('useDocument', () => {
  it('refuses to work outside the provider', () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    // React reports the render error on the window too; keep it out of the test output.
    const quiet = (event: ErrorEvent) => event.preventDefault();
    window.addEventListener('error', quiet);
    expect(() => render(<Probe />)).toThrow('useDocument must be used within DocumentProvider');
    window.removeEventListener('error', quiet);
  });

  it('publishes the tabs, the active document and what undo and redo can do', async () => {
    renderStore();
    await openPaths('/a.pdf', '/b.pdf');
    expect(current.tabs).toEqual([
      { id: expect.any(String), name: 'a.pdf', dirty: false },
      { id: expect.any(String), name: 'b.pdf', dirty: false },
    ]);
    expect(current.doc?.name).toBe('b.pdf');
    expect(current.activeId).toBe(current.tabs[1]?.id);
    expect([current.canUndo, current.canRedo]).toEqual([false, false]);

    await makeActiveDirty();
    expect(current.tabs[1]?.dirty).toBe(true);
    expect([current.canUndo, current.canRedo]).toEqual([true, false]);
    await act(() => current.undo());
    expect([current.canUndo, current.canRedo]).toEqual([false, true]);

    act(() => current.goHome());
    expect(current.doc).toBeNull();
    expect([current.canUndo, current.canRedo]).toEqual([false, false]);
  });

  it('shows the sentence of a failed save for that document only', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    renderStore();
    await openPaths('/a.pdf', '/b.pdf');
    vi.mocked(saveBlobHandleAs).mockRejectedValueOnce(new Error('Could not save the file.'));
    await act(() => current.save());
    expect(current.saveError).toBe('Could not save the file.');
    act(() => current.switchTab(current.tabs[0]!.id));
    expect(current.saveError).toBeNull();
  });
});

describe('file intake', () => {
  it('opens the launch file once, even when effects run twice', async () => {
    host.files.set('/launch.pdf', 'pdf');
    vi.mocked(getStartupFile).mockResolvedValue('/launch.pdf');
    render(
      <StrictMode>
        <DocumentProvider>
          <Probe />
        </DocumentProvider>
      </StrictMode>,
    );
    await waitFor(() => expect(current.tabs.map((t) => t.name)).toEqual(['launch.pdf']));
    expect(getStartupFile).toHaveBeenCalledOnce();
  });

  it('opens every path the host hands over, including one that came before the page listened', async () => {
    for (const path of ['/early.pdf', '/one.pdf', '/two.pdf']) host.files.set(path, 'pdf');
    launchInbox.push('/early.pdf');
    renderStore();
    await waitFor(() => expect(current.tabs.map((t) => t.name)).toEqual(['early.pdf']));
    act(() => handOver('/one.pdf'));
    act(() => handOver('/two.pdf'));
    await waitFor(() =>
      expect(current.tabs.map((t) => t.name)).toEqual(['early.pdf', 'one.pdf', 'two.pdf']),
    );
  });

  it('stops listening and frees everything when unmounted', async () => {
    const view = renderStore();
    await openPaths('/a.pdf');
    view.unmount();
    host.files.set('/late.pdf', 'pdf');
    handOver('/late.pdf');
    await Promise.resolve();
    expect(host.renderers).toHaveLength(1);
    expect(host.renderers[0]?.destroy).toHaveBeenCalledOnce();
    expect(host.released).toHaveLength(1);
  });
});

describe('password prompt', () => {
  beforeEach(() => host.files.set('/locked.pdf', 'locked:secret'));

  async function ask() {
    renderStore();
    await act(() => current.openPath('/locked.pdf'));
    return screen.getByPlaceholderText('Password') as HTMLInputElement;
  }

  it('asks, keeps the typed text after a wrong password, and opens with the right one', async () => {
    const field = await ask();
    const dialog = screen.getByRole('dialog', { name: 'Password required' });
    expect(dialog.textContent).toContain('This PDF is protected. Enter its password to open it.');
    // Named, since several files may wait for their passwords one after another.
    expect(within(dialog).getByText('locked.pdf')).toBeTruthy();
    expect(document.activeElement).toBe(field);

    const open = screen.getByRole('button', { name: 'Open' });
    expect(open).toHaveProperty('disabled', true);
    fireEvent.change(field, { target: { value: 'guess' } });
    expect(open).toHaveProperty('disabled', false);

    await act(async () => {
      fireEvent.submit(field.form!);
    });
    await waitFor(() =>
      expect(screen.getByRole('dialog').textContent).toContain(
        'That password was incorrect. Try again.',
      ),
    );
    expect(field.value).toBe('guess');

    fireEvent.change(field, { target: { value: 'secret' } });
    await act(async () => {
      fireEvent.click(open);
    });
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    expect(current.doc).toMatchObject({ name: 'locked.pdf', encrypted: true, password: 'secret' });
  });

  it.each([
    ['Cancel', () => fireEvent.click(screen.getByRole('button', { name: 'Cancel' }))],
    ['Escape', () => fireEvent.keyDown(document.activeElement!, { key: 'Escape' })],
    [
      'the backdrop',
      () => fireEvent.mouseDown(screen.getByRole('dialog').parentElement as HTMLElement),
    ],
  ])('opens nothing after %s', async (_, dismiss) => {
    await ask();
    act(dismiss);
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(current.tabs).toEqual([]);
    expect(host.released).toHaveLength(1);
  });
});

describe('close confirmation', () => {
  async function askToClose() {
    renderStore();
    await openPaths('/first.pdf', '/report.pdf');
    await makeActiveDirty();
    const dirtyId = current.activeId!;
    act(() => current.switchTab(current.tabs[0]!.id));
    act(() => current.closeTab(dirtyId));
    return dirtyId;
  }

  it('names the document and closes it on “Discard & close”', async () => {
    const id = await askToClose();
    expect(current.activeId).toBe(id);
    const dialog = screen.getByRole('dialog', { name: 'Unsaved changes' });
    expect(dialog.textContent).toContain(
      '“report.pdf” has changes you haven’t saved to a file. Close it and lose them?',
    );
    fireEvent.click(screen.getByRole('button', { name: 'Discard & close' }));
    expect(current.tabs.map((t) => t.name)).toEqual(['first.pdf']);
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('keeps the tab and the question when the save dialog is cancelled', async () => {
    await askToClose();
    vi.mocked(saveBlobHandleAs).mockResolvedValueOnce(null);
    await act(async () => {
      fireEvent.click(screen.getByRole('button', { name: 'Save as…' }));
    });
    expect(screen.getByRole('dialog', { name: 'Unsaved changes' })).toBeTruthy();
    expect(current.tabs).toHaveLength(2);
  });

  it('closes after a save that wrote the file', async () => {
    await askToClose();
    await act(async () => {
      fireEvent.click(screen.getByRole('button', { name: 'Save as…' }));
    });
    expect(saveBlobHandleAs).toHaveBeenCalledWith(expect.anything(), 'report.pdf');
    expect(current.tabs.map((t) => t.name)).toEqual(['first.pdf']);
  });

  it('leaves everything as it was on “Cancel”', async () => {
    await askToClose();
    fireEvent.click(screen.getByRole('button', { name: 'Cancel' }));
    expect(current.confirmCloseId).toBeNull();
    expect(current.tabs).toHaveLength(2);
  });
});

describe('quit guard', () => {
  const requestClose = () => act(() => void window.__pvHost?.closeRequested());
  const destroyed = () => post.mock.calls.filter(([m]) => m.cmd === 'window_destroy').length;

  it('lets the window close when nothing is unsaved', async () => {
    renderStore();
    await openPaths('/clean.pdf');
    requestClose();
    expect(destroyed()).toBe(1);
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it.each([
    [1, 'One open document has changes you haven’t saved to a file. Quit and lose them?'],
    [2, '2 open documents have changes you haven’t saved to a file. Quit and lose them?'],
  ])('with %i unsaved documents refuses the close and asks', async (count, text) => {
    renderStore();
    await openPaths('/a.pdf', '/b.pdf');
    for (const tab of current.tabs.slice(0, count)) {
      act(() => current.switchTab(tab.id));
      await makeActiveDirty();
    }
    requestClose();
    expect(destroyed()).toBe(0);
    expect(screen.getByRole('dialog', { name: 'Unsaved changes' }).textContent).toContain(text);

    fireEvent.click(screen.getByRole('button', { name: 'Keep working' }));
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(destroyWindow).not.toHaveBeenCalled();

    requestClose();
    fireEvent.click(screen.getByRole('button', { name: 'Quit anyway' }));
    expect(destroyWindow).toHaveBeenCalledOnce();
  });
});
