import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useEffect } from 'react';
import { hostRefusal } from '../bridge/testing';
import { ErrorBoundary } from './document/ErrorBoundary';
import { Shell } from './Shell';
import { DocumentProvider, PasswordPrompt } from './store';

// Each case draws the whole workspace, the first one cold; on a machine shared by several builds
// that alone has taken five seconds.
vi.setConfig({ testTimeout: 20_000 });

// A host that answers the commands the workspace sends, with one document per path.
let settings: Record<string, unknown>;
let nextBlob: number;
let startupFile: string | null;
const failing = new Set<string>();
let post: ReturnType<typeof vi.fn<(message: PvHostMessage) => Promise<unknown>>>;
const locked = new Set<string>();
const sent = (cmd: string) =>
  post.mock.calls.filter(([message]) => message.cmd === cmd).map(([message]) => message.args);

beforeEach(() => {
  settings = {};
  nextBlob = 1;
  startupFile = '/docs/report.pdf';
  failing.clear();
  locked.clear();
  post = vi.fn(async ({ cmd, args }: PvHostMessage): Promise<unknown> => {
    if (failing.has(cmd)) throw hostRefusal(`${cmd} failed`, 'internal');
    switch (cmd) {
      case 'config_get':
        return JSON.stringify(settings);
      case 'config_set':
        settings = JSON.parse(String(args.data)) as Record<string, unknown>;
        return null;
      case 'startup_file':
        return locked.size > 0 ? '/docs/secret.pdf' : startupFile;
      case 'dialog_open':
        return '/docs/picked.pdf';
      case 'blob_read_path':
        return { id: nextBlob++, size: 2048 };
      case 'renderer_open':
        if (locked.size > 0 && args.password !== 'sesame') {
          throw hostRefusal('no', args.password ? 'password-wrong' : 'password-needed');
        }
        return {
          handle: Number(args.id),
          sizes: [{ pages: 1, wPx: 1600, hPx: 2000, wPt: 400, hPt: 500 }],
        };
      case 'pdf_reverse_pages':
      case 'pdf_add_page_numbers':
      case 'pdf_add_watermark':
        return { id: nextBlob++, size: 2048 };
      case 'pdf_compress_pages':
        return { result: { id: nextBlob++, size: 1024 }, sizeBefore: 4096, sizeAfter: 1024 };
      case 'pdf_is_xfa':
        return false;
      case 'pdf_form_field_count':
        return 0;
      default:
        return null;
    }
  });
  vi.stubGlobal('webkit', { messageHandlers: { pv: { postMessage: post } } });
  // Page images come through the bytes channel; these tests are not about them.
  vi.stubGlobal('fetch', () => new Promise(() => {}));
  vi.spyOn(console, 'error').mockImplementation(() => {});
});

afterEach(cleanup);

/** The document view with its tool rail, which mounts a task after the rest. */
async function documentViewReady() {
  const save = await screen.findByRole('button', { name: 'Save as…' });
  await screen.findByRole('button', { name: 'Hide tools' });
  return save;
}

async function openLockedWorkspace() {
  locked.add('/docs/secret.pdf');
  render(
    <DocumentProvider>
      <Shell />
      <PasswordPrompt />
    </DocumentProvider>,
  );
  const field = await screen.findByLabelText('Password');
  fireEvent.change(field, { target: { value: 'sesame' } });
  fireEvent.click(screen.getByRole('button', { name: 'Open' }));
  return documentViewReady();
}

async function openWorkspace() {
  render(
    <DocumentProvider>
      <Shell />
      <PasswordPrompt />
    </DocumentProvider>,
  );
  return documentViewReady();
}

describe('the document view', () => {
  it('routes a docked tool to the rail, and a new revision closes it', async () => {
    await openWorkspace();
    fireEvent.click(screen.getByRole('button', { name: 'Merge PDF' }));
    expect(await screen.findByRole('region', { name: 'Merge PDF' })).toBeTruthy();

    fireEvent.click(screen.getByRole('button', { name: 'Reverse pages' }));
    expect(await screen.findByText('Working…')).toBeTruthy();
    await waitFor(() => expect(screen.queryByText('Working…')).toBeNull());
    expect(sent('pdf_reverse_pages')).toEqual([{ id: 1 }]);
    expect(screen.queryByRole('region', { name: 'Merge PDF' })).toBeNull();
    expect((screen.getByRole('button', { name: 'Undo' }) as HTMLButtonElement).disabled).toBe(
      false,
    );
  });

  it('numbers the pages at once on “Add page numbers”, and Undo takes them off', async () => {
    await openWorkspace();
    fireEvent.click(screen.getByRole('button', { name: 'Add page numbers' }));
    expect(await screen.findByText('Working…')).toBeTruthy();
    await waitFor(() => expect(screen.queryByText('Working…')).toBeNull());
    expect(sent('pdf_add_page_numbers')).toEqual([{ id: 1, options: {} }]);
    const undo = screen.getByRole('button', { name: 'Undo' }) as HTMLButtonElement;
    expect(undo.disabled).toBe(false);
    fireEvent.click(undo);
    await waitFor(() => expect(undo.disabled).toBe(true));
  });

  it('opens a tool’s panel in the dock, and closes it once its result is in', async () => {
    await openWorkspace();
    fireEvent.click(screen.getByRole('button', { name: 'Watermark PDF' }));
    const dock = await screen.findByRole('region', { name: 'Watermark PDF' });
    fireEvent.click(within(dock).getByRole('button', { name: 'Add watermark' }));
    await waitFor(() => expect(screen.queryByRole('region', { name: 'Watermark PDF' })).toBeNull());
    expect(sent('pdf_add_watermark')).toEqual([{ id: 1, options: { text: 'CONFIDENTIAL' } }]);
    expect(screen.getByRole('region', { name: 'Pages' })).toBeTruthy();
  });

  it('keeps the compress panel open over its own result to give the sizes, until the next revision', async () => {
    await openWorkspace();
    fireEvent.click(screen.getByRole('button', { name: 'Compress PDF' }));
    const dock = await screen.findByRole('region', { name: 'Compress PDF' });
    fireEvent.click(within(dock).getByRole('button', { name: 'Compress' }));
    expect((await within(dock).findByRole('status')).textContent).toBe(
      'Compressed from 4 KB to 1 KB.',
    );
    const undo = screen.getByRole('button', { name: 'Undo' }) as HTMLButtonElement;
    expect(undo.disabled).toBe(false);
    fireEvent.click(undo);
    await waitFor(() => expect(screen.queryByRole('region', { name: 'Compress PDF' })).toBeNull());
  });

  it.each([
    ['Rotate PDF', 'Rotate pages'],
    ['Crop PDF', 'Crop pages'],
    ['Edit PDF', 'Edit PDF'],
    ['Fill & sign', 'Fill & sign'],
    ['Redact PDF', 'Redact'],
  ])(
    'opens the editor of “%s” in place of the viewer, hiding the document’s history',
    async (tool, dock) => {
      await openWorkspace();
      fireEvent.click(screen.getByRole('button', { name: tool }));
      const panel = await screen.findByRole('complementary', { name: dock });
      const toolbar = within(screen.getByRole('toolbar', { name: 'Document' }));
      expect(toolbar.queryByRole('button', { name: 'Undo' })).toBeNull();
      fireEvent.click(within(panel).getByRole('button', { name: 'Close' }));
      expect(screen.queryByRole('complementary', { name: dock })).toBeNull();
      expect(toolbar.getByRole('button', { name: 'Undo' })).toBeTruthy();
    },
  );

  it('keeps the markup editor and its items when another markup tool is picked', async () => {
    // jsdom lays nothing out: a viewer tall enough to give the page its slot and overlay.
    vi.spyOn(HTMLElement.prototype, 'clientHeight', 'get').mockReturnValue(4000);
    await openWorkspace();
    fireEvent.click(screen.getByRole('button', { name: 'Edit PDF' }));
    await screen.findByRole('complementary', { name: 'Edit PDF' });
    const overlay = await waitFor(() => {
      const found = document.querySelector('.markup-overlay');
      expect(found).toBeTruthy();
      return found!;
    });
    fireEvent.pointerDown(overlay, { pointerId: 1, button: 0, clientX: 20, clientY: 20 });
    fireEvent.change(screen.getByRole('textbox'), { target: { value: 'Kept' } });
    fireEvent.click(screen.getByRole('button', { name: 'Redact PDF' }));
    await screen.findByRole('complementary', { name: 'Redact' });
    expect((screen.getByRole('textbox') as HTMLInputElement).value).toBe('Kept');
    expect(screen.queryByRole('complementary', { name: 'Edit PDF' })).toBeNull();
  });

  it('hands “Edit PDF” over between its two editors by the switch in their docks', async () => {
    await openWorkspace();
    fireEvent.click(screen.getByRole('button', { name: 'Edit PDF' }));
    const markup = await screen.findByRole('complementary', { name: 'Edit PDF' });
    expect(markup.classList.contains('markup-dock')).toBe(true);
    fireEvent.click(within(markup).getByRole('button', { name: 'Edit text' }));
    const text = await waitFor(() => {
      const dock = screen.getByRole('complementary', { name: 'Edit PDF' });
      expect(dock.classList.contains('text-dock')).toBe(true);
      return dock;
    });
    const modes = within(text).getByRole('group', { name: 'What to edit' });
    expect(
      within(modes).getByRole('button', { name: 'Edit text' }).getAttribute('aria-pressed'),
    ).toBe('true');
    // The rail still marks the tool whose editor is open.
    expect(screen.getByRole('button', { name: 'Edit PDF' }).getAttribute('aria-current')).toBe(
      'true',
    );
    fireEvent.click(within(modes).getByRole('button', { name: 'Add & mark up' }));
    await waitFor(() =>
      expect(
        screen.getByRole('complementary', { name: 'Edit PDF' }).classList.contains('markup-dock'),
      ).toBe(true),
    );
  });

  it('shows only the password notice for a tool picked on an encrypted document', async () => {
    await openLockedWorkspace();
    fireEvent.click(screen.getByRole('button', { name: 'Watermark PDF' }));
    expect(await screen.findByText('Password-protected')).toBeTruthy();
    expect(screen.queryByRole('region', { name: 'Watermark PDF' })).toBeNull();
  });

  it('says where the user is why a file did not open, and that a file is restricted', async () => {
    const answer = post.getMockImplementation()!;
    post.mockImplementation(async (message) => {
      const { cmd, args } = message;
      // The launch file (blob 1) is restricted by its owner; the next file is damaged.
      if (cmd === 'pdf_count_pages' && args.id === 1) throw hostRefusal('/Encrypt', 'encrypted');
      if (cmd === 'pdf_add_page_numbers')
        throw hostRefusal('strict load met /Encrypt', 'encrypted');
      if (cmd === 'renderer_open' && args.id === 2) throw hostRefusal('no header', 'parse');
      if (cmd === 'dialog_open') return '/docs/broken.pdf';
      return answer(message);
    });
    await openWorkspace();
    const notice = await screen.findByText(
      /^This PDF is restricted by its owner\. You can read it/,
    );
    fireEvent.click(within(notice.parentElement!).getByRole('button', { name: 'Dismiss' }));
    expect(screen.queryByText(/^This PDF is restricted by its owner/)).toBeNull();

    fireEvent.click(screen.getByRole('button', { name: 'Add page numbers' }));
    expect(
      await screen.findByText(
        'This PDF is restricted by its owner, so this tool cannot change it. Remove the restrictions with Unlock PDF, then try again.',
      ),
    ).toBeTruthy();

    fireEvent.click(screen.getByRole('button', { name: 'Open' }));
    const failure = await screen.findByText('Could not open this PDF.');
    expect(screen.getByRole('button', { name: 'Save as…' })).toBeTruthy();
    fireEvent.click(within(failure.parentElement!).getByRole('button', { name: 'Dismiss' }));
    expect(screen.queryByText('Could not open this PDF.')).toBeNull();
  });

  it('says where the document is when printing fails', async () => {
    failing.add('print_document');
    await openWorkspace();
    fireEvent.click(screen.getByRole('button', { name: 'Print' }));
    expect(await screen.findByText('Could not print this document.')).toBeTruthy();
  });

  it('keeps each tab’s reading position, starts a new document at page 1, and zooms in place', async () => {
    // Every document has 50 pages of 400 × 500 pt; in a 1,056 px viewer they are shown 1,000 px
    // wide and 1,250 px high, 1,270 px apart, from 32 px down.
    vi.spyOn(HTMLElement.prototype, 'clientWidth', 'get').mockReturnValue(1056);
    const answer = post.getMockImplementation()!;
    const page = { wPx: 1600, hPx: 2000, wPt: 400, hPt: 500 };
    post.mockImplementation(async (message) => {
      if (message.cmd === 'renderer_open') {
        return { handle: Number(message.args.id), sizes: [{ pages: 50, ...page }] };
      }
      if (message.cmd === 'dialog_open') return '/docs/second.pdf';
      return answer(message);
    });
    const offsets = new WeakMap<Element, number>();
    Object.defineProperty(HTMLElement.prototype, 'scrollTop', {
      configurable: true,
      get(this: HTMLElement) {
        return offsets.get(this) ?? 0;
      },
      set(this: HTMLElement, value: number) {
        offsets.set(this, value);
      },
    });
    vi.stubGlobal('requestAnimationFrame', (callback: FrameRequestCallback) => {
      callback(0);
      return 1;
    });
    try {
      await openWorkspace();
      const indicator = () => document.querySelector('.page-indicator')?.textContent;
      const viewer = () => document.querySelector<HTMLElement>('.page-viewer')!;
      await waitFor(() => expect(indicator()).toBe('1 / 50'));
      act(() => {
        viewer().scrollTop = 32 + 30 * 1270 + 625; // halfway down page 31
        fireEvent.scroll(viewer());
      });
      expect(indicator()).toBe('31 / 50');

      // At 70 % a page is 875 px high, 895 px apart.
      fireEvent.click(screen.getByRole('button', { name: 'Zoom out' }));
      fireEvent.click(screen.getByRole('button', { name: 'Zoom out' }));
      expect(viewer().scrollTop).toBeCloseTo(32 + 30 * 895 + 875 / 2, 6);
      expect(indicator()).toBe('31 / 50');
      fireEvent.click(screen.getByRole('button', { name: 'Fit width' }));

      fireEvent.click(screen.getByRole('button', { name: 'Open' }));
      await waitFor(() =>
        expect(
          within(screen.getByRole('tablist', { name: 'Home and open documents' })).getAllByRole(
            'tab',
          ),
        ).toHaveLength(3),
      );
      await waitFor(() => expect(indicator()).toBe('1 / 50'));
      expect(viewer().scrollTop).toBe(0);

      fireEvent.click(screen.getByRole('tab', { name: 'report.pdf' }));
      await waitFor(() => expect(indicator()).toBe('31 / 50'));
      expect(viewer().scrollTop).toBeCloseTo(32 + 30 * 1270 + 625, 6);
      expect(screen.getByRole('button', { name: 'Page 31' }).getAttribute('aria-current')).toBe(
        'page',
      );
    } finally {
      delete (HTMLElement.prototype as { scrollTop?: unknown }).scrollTop;
    }
  });

  it('zooms in steps between 25 % and 400 % and remembers a hidden pages pane', async () => {
    await openWorkspace();
    const zoomIn = screen.getByRole('button', { name: 'Zoom in' });
    const zoomOut = screen.getByRole('button', { name: 'Zoom out' });
    fireEvent.click(zoomIn);
    expect(screen.getByText('115%')).toBeTruthy();
    fireEvent.click(zoomOut);
    fireEvent.click(zoomOut);
    expect(screen.getByText('85%')).toBeTruthy();
    for (let i = 0; i < 6; i += 1) fireEvent.click(zoomOut);
    expect(screen.getByText('25%')).toBeTruthy();
    // 25 % + 25 steps of 15 % reach 400 %; further steps stay there.
    for (let i = 0; i < 24; i += 1) fireEvent.click(zoomIn);
    expect(screen.getByText('385%')).toBeTruthy();
    fireEvent.click(zoomIn);
    fireEvent.click(zoomIn);
    expect(screen.getByText('400%')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Fit width' }));
    expect(screen.getByText('100%')).toBeTruthy();

    fireEvent.click(screen.getByRole('button', { name: 'Hide pages' }));
    expect(screen.getByRole('button', { name: 'Show pages' })).toBeTruthy();
    await waitFor(() => expect(settings.thumbsOpen).toBe(false));
    await act(async () => {});
  });
});

// Behaviours of the shell that a one-line change would break unseen: each case acts as the
// user does and checks what the user sees.
describe('shell behaviours', () => {
  const pressCtrlF = () => fireEvent.keyDown(window, { key: 'f', ctrlKey: true });
  const findField = () => screen.queryByRole('textbox', { name: 'Find in document' });
  const dropFiles = (paths: string[]) =>
    act(async () => window.__pvHost?.emit('file-drop', { paths }));
  const opened = (path: string) => sent('blob_read_path').filter((args) => args.path === path);

  it.each<{ behaviour: string; run: () => Promise<void> }>([
    {
      behaviour: 'picking a tool outside the chosen group tab moves the tab to its group',
      run: async () => {
        await openLockedWorkspace();
        fireEvent.click(screen.getByRole('tab', { name: 'Organize' }));
        fireEvent.click(screen.getByRole('button', { name: 'Reverse pages' }));
        fireEvent.click(await screen.findByRole('button', { name: 'Unlock PDF' }));
        await waitFor(() =>
          expect(screen.getByRole('tab', { name: 'Secure' }).getAttribute('aria-selected')).toBe(
            'true',
          ),
        );
      },
    },
    {
      behaviour: 'a tool started from home is picked once its file opens',
      run: async () => {
        startupFile = null;
        render(
          <DocumentProvider>
            <Shell />
          </DocumentProvider>,
        );
        fireEvent.click(await screen.findByRole('button', { name: /^All \d+ tools →$/ }));
        fireEvent.click(screen.getByRole('button', { name: 'Watermark PDF' }));
        expect(await screen.findByRole('region', { name: 'Watermark PDF' })).toBeTruthy();
        expect(opened('/docs/picked.pdf')).toHaveLength(1);
      },
    },
    {
      behaviour: 'dropped files are ignored while a tool is docked, and opened once it closes',
      run: async () => {
        await openWorkspace();
        fireEvent.click(screen.getByRole('button', { name: 'Watermark PDF' }));
        const dock = await screen.findByRole('region', { name: 'Watermark PDF' });
        await dropFiles(['/docs/dropped.pdf']);
        expect(opened('/docs/dropped.pdf')).toEqual([]);
        fireEvent.click(within(dock).getByRole('button', { name: 'Close' }));
        await dropFiles(['/docs/dropped.pdf']);
        await waitFor(() => expect(opened('/docs/dropped.pdf')).toHaveLength(1));
      },
    },
    {
      behaviour: 'Ctrl+F does nothing while the password notice shows, and finds once it closes',
      run: async () => {
        await openLockedWorkspace();
        fireEvent.click(screen.getByRole('button', { name: 'Watermark PDF' }));
        const notice = await screen.findByRole('region', { name: 'Password-protected' });
        pressCtrlF();
        expect(findField()).toBeNull();
        fireEvent.click(within(notice).getByRole('button', { name: 'Close' }));
        pressCtrlF();
        await waitFor(() => expect(findField()).not.toBeNull());
      },
    },
    {
      behaviour: 'a one-click tool that fails says the document has not been changed',
      run: async () => {
        failing.add('pdf_reverse_pages');
        await openWorkspace();
        fireEvent.click(screen.getByRole('button', { name: 'Reverse pages' }));
        const panel = await screen.findByRole('region', { name: 'Reverse pages' });
        await within(panel).findByText('The document has not been changed.');
        expect(within(panel).queryByText('Working…')).toBeNull();
        expect((screen.getByRole('button', { name: 'Undo' }) as HTMLButtonElement).disabled).toBe(
          true,
        );
      },
    },
    {
      behaviour: '“Try again” after a drawing failure builds the window afresh',
      run: async () => {
        let broken = true;
        let starts = 0;
        function Window() {
          if (broken) throw new Error('drawing failed');
          useEffect(() => {
            starts += 1;
          }, []);
          return <p>Workspace</p>;
        }
        render(
          <ErrorBoundary>
            <Window />
          </ErrorBoundary>,
        );
        expect(screen.getByText('Something went wrong on this screen.')).toBeTruthy();
        broken = false;
        fireEvent.click(screen.getByRole('button', { name: 'Try again' }));
        expect(screen.getByText('Workspace')).toBeTruthy();
        expect(starts).toBe(1);
      },
    },
  ])('$behaviour', async ({ run }) => {
    await run();
  });
});
