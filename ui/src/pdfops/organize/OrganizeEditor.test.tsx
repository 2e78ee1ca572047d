import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { RENDER_PRIORITY } from '../../shell/rendering';
import {
  deferred,
  installTestHost,
  stubDocumentStore,
  testDocument,
  type TestHost,
} from '../dock/testHost';
import { OrganizeEditor } from './OrganizeEditor';

vi.mock('../../shell/store', () => ({ useDocument: vi.fn() }));

let host: TestHost;
let replace: ReturnType<typeof vi.fn>;

beforeEach(() => {
  host = installTestHost({ pdf_rebuild_pages: () => ({ id: 80, size: 1 }) });
  replace = stubDocumentStore();
});

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

function open(pages = 5) {
  const doc = testDocument({ pages, blobId: 24 });
  const onClose = vi.fn();
  render(<OrganizeEditor doc={doc} zoom={1} onClose={onClose} />);
  return { doc, onClose };
}

const button = (name: string) => screen.getByRole('button', { name }) as HTMLButtonElement;
const dock = () => within(screen.getByRole('complementary', { name: 'Organize pages' }));
const dockButton = (name: string) => dock().getByRole('button', { name }) as HTMLButtonElement;
/** The thumbnails in display order, by the page they show. */
const shownPages = () =>
  screen
    .getAllByRole('button', { name: /^View page \d+ full size$/ })
    .map((tile) => tile.querySelector('img')?.getAttribute('src') ?? 'spinner');

/** An IntersectionObserver the test drives: `show(pages)` brings those tiles into view. */
function stubIntersection() {
  let callback: IntersectionObserverCallback = () => {};
  const targets: Element[] = [];
  class FakeObserver {
    constructor(notify: IntersectionObserverCallback) {
      callback = notify;
    }
    observe(target: Element) {
      targets.push(target);
    }
    unobserve() {}
    disconnect() {}
  }
  vi.stubGlobal('IntersectionObserver', FakeObserver);
  const tileOf = (page: number) =>
    targets.find((target) =>
      target.querySelector(`[aria-label="View page ${page + 1} full size"]`),
    )!;
  const report = (pages: number[], isIntersecting: boolean) =>
    act(() =>
      callback(
        pages.map(
          (page) => ({ target: tileOf(page), isIntersecting }) as IntersectionObserverEntry,
        ),
        {} as IntersectionObserver,
      ),
    );
  return {
    show: (pages: number[]) => report(pages, true),
    hide: (pages: number[]) => report(pages, false),
  };
}

describe('the organize editor’s thumbnails', () => {
  it('opens many pages at once and draws only tiles in view, one at a time', async () => {
    const view = stubIntersection();
    const doc = testDocument({ pages: 120 });
    const first = deferred<string>();
    doc.renderer.render.mockImplementation(async (page: number, width: number) =>
      page === 100 ? first.promise : `blob:p${page}@${width}`,
    );
    const { container } = render(<OrganizeEditor doc={doc} zoom={1} onClose={() => {}} />);
    // Role queries crawl a tree this size too slowly for a test; the tiles are found directly.
    expect(container.querySelectorAll('.rotate-tile-page')).toHaveLength(120);
    expect(screen.getByText('120 of 120 pages kept')).toBeTruthy();
    await act(async () => {});
    expect(doc.renderer.render).not.toHaveBeenCalled();

    await view.show([102, 100, 101]);
    await act(async () => {});
    // The lowest page in view first, and nothing else while it is under way.
    expect(doc.renderer.render.mock.calls.map(([page, width]) => [page, width])).toEqual([
      [100, 240],
    ]);
    const request = doc.renderer.render.mock.calls[0]![2] as {
      priority: number;
      signal: AbortSignal;
    };
    expect(request.priority).toBe(RENDER_PRIORITY.thumbnail);

    // Scrolled away before it was drawn: the request is dropped and the next page goes.
    await view.hide([100]);
    expect(request.signal.aborted).toBe(true);
    await act(async () => first.reject(new Error('cancelled')));
    await waitFor(() => expect(doc.renderer.render).toHaveBeenCalledTimes(3));
    expect(doc.renderer.render.mock.calls.map(([page]) => page)).toEqual([100, 101, 102]);
    await waitFor(() =>
      expect(container.querySelector('img[alt="Page 102"]')?.getAttribute('src')).toBe(
        'blob:p101@240',
      ),
    );
  });

  it('keeps a spinner for a page that fails and stops drawing once closed', async () => {
    const doc = testDocument({ pages: 3 });
    const last = deferred<string>();
    doc.renderer.render.mockImplementation(async (page: number) => {
      if (page === 1) throw new Error('render failed');
      return page === 2 ? last.promise : `blob:p${page}`;
    });
    const view = render(<OrganizeEditor doc={doc} zoom={1} onClose={() => {}} />);
    await waitFor(() => expect(doc.renderer.render).toHaveBeenCalledTimes(3));
    expect(shownPages()).toEqual(['blob:p0', 'spinner', 'spinner']);
    const request = doc.renderer.render.mock.calls[2]![2] as { signal: AbortSignal };
    view.unmount();
    expect(request.signal.aborted).toBe(true);
    await act(async () => last.resolve('blob:p2'));
    expect(doc.renderer.render).toHaveBeenCalledTimes(3);
  });
});

describe('the organize editor', () => {
  it('moves page 3 to the front, turns it, deletes page 5 and saves that as a rebuild', async () => {
    const { onClose } = open(5);
    await waitFor(() => expect(shownPages()).not.toContain('spinner'), { timeout: 4000 });
    expect(dockButton('Save changes').disabled).toBe(true);
    expect(button('Move page 1 left').disabled).toBe(true);
    expect(button('Move page 5 right').disabled).toBe(true);
    expect(button('Move page 1 left').title).toBe('Move left');

    fireEvent.click(button('Move page 3 left'));
    fireEvent.click(button('Move page 2 left'));
    fireEvent.click(button('Rotate page 1'));
    fireEvent.click(button('Delete page 5'));
    expect(shownPages()).toEqual(['blob:p2@240', 'blob:p0@240', 'blob:p1@240', 'blob:p3@240']);
    expect(screen.getByRole('img', { name: 'Page 1' }).style.transform).toMatch(/^rotate\(90deg\)/);
    expect(dock().getByText('4 of 5 pages kept')).toBeTruthy();

    fireEvent.click(dockButton('Save changes'));
    await waitFor(() => expect(onClose).toHaveBeenCalledOnce());
    expect(host.calls('pdf_rebuild_pages')).toEqual([
      {
        ids: [24],
        refs: [
          { fileIndex: 0, pageIndex: 2, rotation: 90 },
          { fileIndex: 0, pageIndex: 0, rotation: 0 },
          { fileIndex: 0, pageIndex: 1, rotation: 0 },
          { fileIndex: 0, pageIndex: 3, rotation: 0 },
        ],
      },
    ]);
    expect(replace).toHaveBeenCalledExactlyOnceWith({ id: 80, size: 1 });
  });

  it('undoes and redoes from its dock; a swap and its swap back leave nothing to save', () => {
    open(3);
    expect([dockButton('Undo').disabled, dockButton('Redo').disabled]).toEqual([true, true]);
    expect(dockButton('Undo').title).toBe('Undo last change');
    fireEvent.click(button('Move page 1 right'));
    fireEvent.click(button('Move page 2 left'));
    expect(dockButton('Save changes').disabled).toBe(true);
    fireEvent.click(dockButton('Undo'));
    expect(dockButton('Save changes').disabled).toBe(false);
    expect(dockButton('Redo').disabled).toBe(false);
    fireEvent.click(dockButton('Redo'));
    expect(dockButton('Save changes').disabled).toBe(true);
  });

  it('refuses to save with every page deleted and leaves the document alone', async () => {
    const { onClose } = open(2);
    fireEvent.click(button('Delete page 1'));
    fireEvent.click(button('Delete page 1'));
    expect(dock().getByText('0 of 2 pages kept')).toBeTruthy();
    fireEvent.click(dockButton('Save changes'));
    expect((await screen.findByRole('alert')).textContent).toBe('Keep at least one page.');
    expect(host.calls('pdf_rebuild_pages')).toEqual([]);
    expect(onClose).not.toHaveBeenCalled();
  });

  it('keeps its list and says so when the rebuild fails', async () => {
    host.answer('pdf_rebuild_pages', () => {
      throw new Error('[parse] damaged beyond repair');
    });
    const { onClose } = open(2);
    fireEvent.click(button('Move page 1 right'));
    fireEvent.click(dockButton('Save changes'));
    expect((await screen.findByRole('alert')).textContent).toBe('Could not rebuild the PDF.');
    expect(onClose).not.toHaveBeenCalled();
    expect(dockButton('Save changes').disabled).toBe(false);
    expect(dockButton('Undo').disabled).toBe(false);
  });

  it('walks the tiles with the arrow keys, Home and End', () => {
    open(4);
    const tile = (n: number) => button(`View page ${n} full size`);
    tile(2).focus();
    const cases: [string, number][] = [
      ['ArrowRight', 3],
      ['ArrowRight', 4],
      ['ArrowRight', 4],
      ['ArrowLeft', 3],
      ['Home', 1],
      ['ArrowLeft', 1],
      ['End', 4],
    ];
    for (const [key, n] of cases) {
      fireEvent.keyDown(document.activeElement!, { key });
      expect(document.activeElement).toBe(tile(n));
    }
  });
});

describe('the organize editor’s page preview', () => {
  it('follows a page it moves, turns it, and closes when it is deleted', async () => {
    const { doc } = open(5);
    fireEvent.click(button('View page 2 full size'));
    const preview = () => within(screen.getByRole('dialog'));
    expect(preview().getByText('2 of 5')).toBeTruthy();
    await waitFor(() =>
      expect(preview().getByRole('img').getAttribute('src')).toBe('blob:p1@1400'),
    );

    fireEvent.click(preview().getByRole('button', { name: 'Move page 2 right' }));
    expect(preview().getByText('3 of 5')).toBeTruthy();
    expect(preview().getByRole('img').getAttribute('src')).toBe('blob:p1@1400');
    fireEvent.click(preview().getByRole('button', { name: 'Rotate page 3' }));
    expect(preview().getByRole('img').style.transform).toBe('rotate(90deg)');

    fireEvent.click(preview().getByRole('button', { name: 'Next page' }));
    expect(preview().getByText('4 of 5')).toBeTruthy();
    fireEvent.click(preview().getByRole('button', { name: 'Delete page 4' }));
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(dock().getByText('4 of 5 pages kept')).toBeTruthy();
    expect(
      doc.renderer.render.mock.calls.filter(([, width]) => width === 1400).map(([p]) => p),
    ).toEqual([1, 3]);
  });
});
