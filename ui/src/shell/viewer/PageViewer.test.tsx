import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  RENDER_PRIORITY,
  type DocumentRenderer,
  type MatchBox,
  type PageMetrics,
} from '../rendering';
import type { ViewportBox } from './geometry';
import { PageViewer, type PageViewerProps } from './PageViewer';

const LETTER: PageMetrics = { wPx: 1600, hPx: 2071, wPt: 612, hPt: 792 };
const A4_LANDSCAPE: PageMetrics = { wPx: 1600, hPx: 1131, wPt: 842, hPt: 595 };

function fakeRenderer(
  meta: PageMetrics[],
  render: DocumentRenderer['render'] = async (page) => `blob:page-${page}`,
) {
  return { meta, render: vi.fn(render), destroy: vi.fn(async () => {}) } satisfies DocumentRenderer;
}

const letters = (count: number) => Array.from({ length: count }, () => LETTER);

// jsdom lays nothing out: the viewer reads its box from here instead.
let box: ViewportBox;
const measure = () => ({ ...box });

// Animation frames run only when the test says so.
let frames: Map<number, FrameRequestCallback>;
function runFrames() {
  const due = [...frames.values()];
  frames.clear();
  act(() => due.forEach((callback) => callback(0)));
}

let scrollTo: ReturnType<typeof vi.fn>;

beforeEach(() => {
  box = { width: 1056, height: 800, scrollTop: 0 };
  frames = new Map();
  let nextFrame = 1;
  vi.stubGlobal('requestAnimationFrame', (callback: FrameRequestCallback) => {
    frames.set(nextFrame, callback);
    return nextFrame++;
  });
  vi.stubGlobal('cancelAnimationFrame', (id: number) => frames.delete(id));
  scrollTo = vi.fn();
  Object.defineProperty(HTMLElement.prototype, 'scrollTo', { value: scrollTo, configurable: true });
  // The one scrolling box of each test: what the viewer writes, it reads back.
  Object.defineProperty(HTMLElement.prototype, 'scrollTop', {
    configurable: true,
    get: () => box.scrollTop,
    set: (value: number) => void (box.scrollTop = value),
  });
});

afterEach(() => {
  cleanup();
  delete (HTMLElement.prototype as { scrollTo?: unknown }).scrollTo;
  delete (HTMLElement.prototype as { scrollTop?: unknown }).scrollTop;
});

type Props = Partial<PageViewerProps> & Pick<PageViewerProps, 'renderer'>;

function viewerProps(props: Props): PageViewerProps {
  return { revision: 1, zoom: 1, scrollTarget: null, measure, ...props };
}

async function showViewer(props: Props) {
  const view = render(<PageViewer {...viewerProps(props)} />);
  await act(async () => {}); // let the first renders land
  const viewport = view.container.querySelector('.page-viewer');
  if (!(viewport instanceof HTMLElement)) throw new Error('no viewer');
  const rerender = async (next: Props) => {
    view.rerender(<PageViewer {...viewerProps(next)} />);
    await act(async () => {});
  };
  return { viewport, rerender };
}

async function scrollViewer(viewport: HTMLElement, scrollTop: number) {
  box.scrollTop = scrollTop;
  fireEvent.scroll(viewport);
  runFrames();
  await act(async () => {});
}

const slots = () => Array.from(document.querySelectorAll<HTMLElement>('[data-page-index]'));
const slot = (index: number) => {
  const found = document.querySelector<HTMLElement>(`[data-page-index="${index}"]`);
  if (!found) throw new Error(`no slot ${index}`);
  return found;
};
const renderedPages = (renderer: ReturnType<typeof fakeRenderer>) =>
  renderer.render.mock.calls.map(([page]) => page);

describe('displayed page size', () => {
  it.each([
    { viewer: 1056, zoom: 1, width: 1000 },
    { viewer: 1056, zoom: 0.5, width: 500 },
    { viewer: 1056, zoom: 1.75, width: 1750 },
    { viewer: 200, zoom: 1, width: 240 },
  ])('in a viewer $viewer px wide at zoom $zoom is $width px', async ({ viewer, zoom, width }) => {
    box.width = viewer;
    await showViewer({ renderer: fakeRenderer([A4_LANDSCAPE, LETTER]), zoom });
    const [landscape, letter] = slots();
    expect(landscape?.style.width).toBe(`${width}px`);
    expect(parseFloat(landscape?.style.height ?? '')).toBeCloseTo((width * 595) / 842, 3);
    expect(parseFloat(letter?.style.height ?? '')).toBeCloseTo((width * 792) / 612, 3);
    // 32 px above the first page, 20 px between pages.
    expect(landscape?.style.top).toBe('32px');
    expect(parseFloat(letter?.style.top ?? '')).toBeCloseTo(32 + (width * 595) / 842 + 20, 3);
  });

  it('shows an A4 landscape page 706.65 px high at zoom 1 in a 1056 px viewer', async () => {
    await showViewer({ renderer: fakeRenderer([A4_LANDSCAPE]) });
    expect(parseFloat(slot(0).style.height)).toBeCloseTo(706.65, 2);
  });

  it('follows zoom changes without rendering again', async () => {
    const renderer = fakeRenderer([LETTER]);
    const { rerender } = await showViewer({ renderer });
    await rerender({ renderer, zoom: 0.5 });
    expect(slot(0).style.width).toBe('500px');
    expect(renderer.render).toHaveBeenCalledTimes(1);
  });
});

describe('lazy rendering', () => {
  // Letter pages at 1000 px are 1294.1 px high, so slot i starts at 32 + i × 1314.1.
  it('renders only the pages within 600 px of the view, at the base width', async () => {
    const renderer = fakeRenderer(letters(300));
    const { viewport } = await showViewer({ renderer });
    expect(renderedPages(renderer)).toEqual([0, 1]);
    // Asked without a width: the renderer's own base width; visible pages first.
    expect(renderer.render.mock.calls[0]?.slice(0, 2)).toEqual([0, undefined]);
    const priorities = renderer.render.mock.calls.map(([, , request]) => {
      const priority = request?.priority;
      return typeof priority === 'function' ? priority() : priority;
    });
    expect(priorities).toEqual([RENDER_PRIORITY.visible, RENDER_PRIORITY.nearby]);
    const firstPicture = screen.getByRole('img', { name: 'Page 1' });
    expect(firstPicture.getAttribute('src')).toBe('blob:page-0');
    expect(slots()).toHaveLength(2); // the third page starts 1,260 px below the view

    // Offset 5000 shows 5000–5800; reaching 4400–6400 takes pages 3 (from 3974.4) to 4.
    await scrollViewer(viewport, 5000);
    expect(renderedPages(renderer)).toEqual([0, 1, 3, 4]);
    // A picture that left the page holds no image, so its pixels go at once.
    expect(firstPicture.isConnected).toBe(false);
    expect(firstPicture.hasAttribute('src')).toBe(false);

    const end = 32 + 300 * ((1000 * 792) / 612) + 299 * 20 + 32 - 800;
    await scrollViewer(viewport, end);
    expect(renderedPages(renderer)).toEqual([0, 1, 3, 4, 298, 299]);
    expect(screen.getByRole('img', { name: 'Page 300' })).toBeTruthy();
    // Pages far from the view have no slot, and their requests were let go.
    expect(slots().map((element) => element.dataset.pageIndex)).toEqual(['298', '299']);
    const firstRequest = renderer.render.mock.calls[0]?.[2];
    expect(firstRequest?.signal?.aborted).toBe(true);

    // Coming back asks again: the renderer answers from its cache or draws the page anew.
    await scrollViewer(viewport, 0);
    expect(renderedPages(renderer)).toEqual([0, 1, 3, 4, 298, 299, 0, 1]);
    expect(screen.getByRole('img', { name: 'Page 1' })).toBeTruthy();
  });

  it('starts every slot afresh for a new revision', async () => {
    const first = fakeRenderer(letters(3));
    const { rerender } = await showViewer({ renderer: first });
    expect(renderedPages(first)).toEqual([0, 1]);

    let finish: (url: string) => void = () => {};
    const second = fakeRenderer(letters(3), (page) =>
      page === 0
        ? new Promise((resolve) => (finish = resolve))
        : Promise.resolve(`blob:new-${page}`),
    );
    await rerender({ renderer: second, revision: 2 });
    expect(renderedPages(second)).toEqual([0, 1]);
    // Page 1 waits for its new image instead of keeping the old one.
    expect(screen.queryByRole('img', { name: 'Page 1' })).toBeNull();
    expect(screen.getByText('Page 1')).toBeTruthy();
    expect(screen.getByRole('img', { name: 'Page 2' }).getAttribute('src')).toBe('blob:new-1');

    await act(async () => finish('blob:new-0'));
    expect(screen.getByRole('img', { name: 'Page 1' }).getAttribute('src')).toBe('blob:new-0');
    expect(first.render).toHaveBeenCalledTimes(2);
  });

  it('shows a failed page as such and leaves the others alone', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const renderer = fakeRenderer(letters(5), async (page) => {
      if (page === 1) throw new Error('pdf render timed out');
      return `blob:page-${page}`;
    });
    const { viewport } = await showViewer({ renderer });
    expect(screen.getByText('Could not render page 2')).toBeTruthy();
    expect(screen.queryByRole('img', { name: 'Page 2' })).toBeNull();
    expect(screen.getByRole('img', { name: 'Page 1' })).toBeTruthy();

    // Not retried while the revision lives, though its slot left and came back.
    await scrollViewer(viewport, 3300);
    expect(screen.queryByText('Could not render page 2')).toBeNull();
    expect(screen.getByRole('img', { name: 'Page 3' })).toBeTruthy();
    await scrollViewer(viewport, 0);
    expect(screen.getByText('Could not render page 2')).toBeTruthy();
    expect(renderedPages(renderer).filter((page) => page === 1)).toHaveLength(1);
  });

  it('keeps rendered images undraggable', async () => {
    await showViewer({ renderer: fakeRenderer([LETTER]) });
    expect(screen.getByRole('img', { name: 'Page 1' }).getAttribute('draggable')).toBe('false');
  });
});

describe('current page and page count', () => {
  it('reports page 0 and the count on first show, then the nearest page once per frame', async () => {
    const onCurrentPage = vi.fn();
    const onPageCount = vi.fn();
    const { viewport, rerender } = await showViewer({
      renderer: fakeRenderer(letters(5)),
      onCurrentPage,
      onPageCount,
    });
    expect(onCurrentPage.mock.calls).toEqual([[0]]);
    expect(onPageCount.mock.calls).toEqual([[5]]);

    // The first scroll of a frame is followed at once; the next two wait for the frame and are
    // followed once, at the newest offset.
    box.scrollTop = 1300;
    fireEvent.scroll(viewport);
    expect(onCurrentPage.mock.calls).toEqual([[0], [1]]);
    box.scrollTop = 2700;
    fireEvent.scroll(viewport);
    box.scrollTop = 4000;
    fireEvent.scroll(viewport);
    expect(onCurrentPage.mock.calls).toEqual([[0], [1]]);
    expect(frames.size).toBe(1);
    runFrames();
    expect(onCurrentPage.mock.calls).toEqual([[0], [1], [3]]);

    // The same page again is not reported again.
    await scrollViewer(viewport, 3900);
    expect(onCurrentPage).toHaveBeenCalledTimes(3);
    await scrollViewer(viewport, 1300);
    expect(onCurrentPage.mock.lastCall).toEqual([1]);

    await rerender({ renderer: fakeRenderer(letters(2)), revision: 2, onCurrentPage, onPageCount });
    expect(onPageCount.mock.calls).toEqual([[5], [2]]);
  });
});

describe('scrolling to a page', () => {
  const top = (page: number) => 32 + page * ((1000 * 792) / 612 + 20);

  it('brings the target to the top smoothly, on first show and for each new target', async () => {
    const renderer = fakeRenderer(letters(6));
    const onScrolled = vi.fn();
    const { rerender } = await showViewer({ renderer, scrollTarget: 2, onScrolled });
    // Placed by the measured width (1000 px pages), not the provisional one.
    expect(scrollTo).toHaveBeenCalledTimes(1);
    const [first] = scrollTo.mock.calls[0] as [ScrollToOptions];
    expect(first.behavior).toBe('smooth');
    expect(first.top).toBeCloseTo(top(2), 6);
    expect(onScrolled).toHaveBeenCalledTimes(1);

    await rerender({ renderer, scrollTarget: null, onScrolled });
    await rerender({ renderer, scrollTarget: 5, onScrolled });
    expect((scrollTo.mock.lastCall as [ScrollToOptions])[0].top).toBeCloseTo(top(5), 6);
    expect(onScrolled).toHaveBeenCalledTimes(2);
  });
});

describe('overlays and find highlights', () => {
  const results: MatchBox[] = [
    { page: 0, nx: 0.1, ny: 0.2, nw: 0.3, nh: 0.05 },
    { page: 1, nx: 0.5, ny: 0.5, nw: 0.1, nh: 0.1 },
    { page: 0, nx: 0.6, ny: 0.4, nw: 0.2, nh: 0.02 },
  ];

  it('places one box per match at the page’s displayed size and marks the current one', async () => {
    await showViewer({
      renderer: fakeRenderer([A4_LANDSCAPE, LETTER]),
      find: { results, index: 2 },
    });
    const height = (1000 * 595) / 842;
    const boxes = Array.from(slot(0).querySelectorAll<HTMLElement>('.find-highlight'));
    expect(boxes.map((b) => [b.style.left, b.style.width])).toEqual([
      ['100px', '300px'],
      ['600px', '200px'],
    ]);
    expect(parseFloat(boxes[0]?.style.top ?? '')).toBeCloseTo(0.2 * height, 3);
    expect(parseFloat(boxes[1]?.style.height ?? '')).toBeCloseTo(0.02 * height, 3);
    expect(boxes.map((b) => b.classList.contains('find-highlight-current'))).toEqual([false, true]);
    expect(slot(1).querySelectorAll('.find-highlight')).toHaveLength(1);
    expect(slot(1).querySelector('.find-highlight-current')).toBeNull();
  });

  it('lays each page’s overlay over it, sized to the page, whatever the slot shows', async () => {
    const overlay = vi.fn((page: number, width: number, height: number) =>
      page === 2 ? null : (
        <div data-testid={`overlay-${page}`}>{`${width}×${height.toFixed(2)}`}</div>
      ),
    );
    const renderer = fakeRenderer(letters(3).concat(A4_LANDSCAPE), (page) =>
      page === 0
        ? Promise.reject(new Error('broken'))
        : page === 3
          ? new Promise(() => {})
          : Promise.resolve(`blob:${page}`),
    );
    vi.spyOn(console, 'error').mockImplementation(() => {});
    box.height = 4000; // every page on screen
    await showViewer({ renderer, overlay });
    expect(overlay).toHaveBeenCalledWith(3, 1000, (1000 * 595) / 842);
    // Over a failed page, a rendered page and a placeholder alike; a page may have none.
    expect(slot(0).textContent).toContain('Could not render page 1');
    expect(slot(0).contains(screen.getByTestId('overlay-0'))).toBe(true);
    expect(screen.getByTestId('overlay-0').textContent).toBe('1000×1294.12');
    expect(slot(1).querySelector('img')).not.toBeNull();
    expect(slot(1).contains(screen.getByTestId('overlay-1'))).toBe(true);
    expect(slot(2).children).toHaveLength(1);
    expect(slot(3).querySelector('img')).toBeNull();
    expect(screen.getByTestId('overlay-3').textContent).toBe('1000×706.65');
  });
});

describe('XFA forms', () => {
  it('show the notice instead of any page slot', async () => {
    const renderer = fakeRenderer(letters(2));
    const onPageCount = vi.fn();
    await showViewer({ renderer, isXfa: true, onPageCount });
    expect(slots()).toHaveLength(0);
    expect(renderer.render).not.toHaveBeenCalled();
    expect(screen.getByRole('heading', { name: 'This is an Adobe XFA form' })).toBeTruthy();
    expect(
      screen.getByText(
        'It is a dynamic Adobe LiveCycle (XFA) form. Its layout lives in an XML layer that only ' +
          'Adobe Acrobat or Reader can display, so Parvelo, like most PDF viewers, cannot render ' +
          'or fill it. Open it in Adobe Acrobat to view and complete the form.',
      ),
    ).toBeTruthy();
    // The rest of the window still knows how many pages there are.
    expect(onPageCount).toHaveBeenCalledWith(2);
  });
});

describe('a long document', () => {
  // Letter pages: 1,294.1 px high at zoom 1 in a 1,056 px viewer, 647.06 px at zoom 0.5.
  const pitch = (zoom: number) => (1000 * zoom * 792) / 612 + 20;

  it.each([
    // 800 px on screen plus 600 px either side.
    { zoom: 1, scrollTop: 0, first: 0, last: 1 },
    { zoom: 1, scrollTop: 1000 * pitch(1), first: 999, last: 1001 },
    { zoom: 0.5, scrollTop: 2500 * pitch(0.5), first: 2499, last: 2502 },
    { zoom: 2, scrollTop: 4999 * pitch(2), first: 4998, last: 4999 },
  ])(
    'of 5,000 pages has slots $first–$last only, at zoom $zoom and offset $scrollTop',
    async ({ zoom, scrollTop, first, last }) => {
      const renderer = fakeRenderer(letters(5000));
      const { viewport } = await showViewer({ renderer, zoom });
      await scrollViewer(viewport, scrollTop);
      const shown = slots().map((element) => Number(element.dataset.pageIndex));
      expect([shown[0], shown.at(-1), shown.length]).toEqual([first, last, last - first + 1]);
      // The column is as tall as every page together, so the scrollbar stands for the document.
      const column = viewport.querySelector<HTMLElement>('.page-column');
      expect(parseFloat(column?.style.height ?? '')).toBeCloseTo(64 + 5000 * pitch(zoom) - 20, 3);
    },
  );

  it('keeps the page and the point under the view’s top when zooming, and reports the page', async () => {
    const renderer = fakeRenderer(letters(5000));
    const onCurrentPage = vi.fn();
    const onPosition = vi.fn();
    const { viewport, rerender } = await showViewer({ renderer, onCurrentPage, onPosition });
    // A third of the way down page 1,234.
    const pageHeight = (1000 * 792) / 612;
    await scrollViewer(viewport, 32 + 1233 * pitch(1) + pageHeight / 3);
    expect(onCurrentPage.mock.lastCall).toEqual([1233]);
    expect(onPosition.mock.lastCall?.[0]).toMatchObject({ page: 1233 });
    expect(onPosition.mock.lastCall?.[0].fraction).toBeCloseTo(1 / 3, 6);

    for (const zoom of [0.25, 1.6, 4]) {
      await rerender({ renderer, zoom, onCurrentPage, onPosition });
      const height = (1000 * zoom * 792) / 612;
      expect(box.scrollTop).toBeCloseTo(32 + 1233 * (height + 20) + height / 3, 6);
      expect(slots().some((element) => element.dataset.pageIndex === '1233')).toBe(true);
    }
    // At 400 % the nearest top is page 1,234's own.
    expect(onCurrentPage.mock.lastCall).toEqual([1233]);
  });

  it('starts at a given position and reports its page, not page 0', async () => {
    const renderer = fakeRenderer(letters(300));
    const onCurrentPage = vi.fn();
    await showViewer({ renderer, onCurrentPage, position: { page: 72, fraction: 0.5 } });
    const pageHeight = (1000 * 792) / 612;
    expect(box.scrollTop).toBeCloseTo(32 + 72 * pitch(1) + pageHeight / 2, 6);
    // Page 73's top is nearer than page 74's, 20 px further down.
    expect(onCurrentPage.mock.calls).toEqual([[72]]);
    expect(renderedPages(renderer)).toEqual([72, 73]);
  });

  it('lands a far jump at once and a near one smoothly', async () => {
    const renderer = fakeRenderer(letters(5000));
    const { rerender } = await showViewer({ renderer, scrollTarget: 3 });
    await rerender({ renderer, scrollTarget: 3850 });
    const behaviours = scrollTo.mock.calls.map(
      ([options]) => (options as ScrollToOptions).behavior,
    );
    expect(behaviours).toEqual(['smooth', 'auto']);
  });
});
