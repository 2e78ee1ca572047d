import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { RENDER_PRIORITY, type DocumentRenderer, type PageMetrics } from '../rendering';
import type { ViewportBox } from './geometry';
import { Thumbnails, type ThumbnailsProps } from './Thumbnails';

const LETTER: PageMetrics = { wPx: 1600, hPx: 2071, wPt: 612, hPt: 792 };
// A letter thumbnail is 150 × 194.12 px inside a 1 px border, 14 px from the next.
const PITCH = (150 * 792) / 612 + 16;
const topOf = (page: number) => 14 + page * PITCH;

function fakeRenderer(
  count: number,
  render: DocumentRenderer['render'] = async (page, width) => `blob:${page}@${width}`,
) {
  const meta = Array.from({ length: count }, () => LETTER);
  return { meta, render: vi.fn(render), destroy: vi.fn(async () => {}) } satisfies DocumentRenderer;
}

// jsdom lays nothing out: the list reads its box from here, and what it scrolls lands here.
let box: ViewportBox;
let frames: FrameRequestCallback[];

beforeEach(() => {
  box = { width: 180, height: 600, scrollTop: 0 };
  frames = [];
  vi.stubGlobal('requestAnimationFrame', (callback: FrameRequestCallback) => frames.push(callback));
  vi.stubGlobal('cancelAnimationFrame', () => {});
  Object.defineProperty(HTMLElement.prototype, 'scrollTop', {
    configurable: true,
    get: () => box.scrollTop,
    set: (value: number) => void (box.scrollTop = value),
  });
});

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
  delete (HTMLElement.prototype as { scrollTop?: unknown }).scrollTop;
});

type Props = Partial<ThumbnailsProps> & Pick<ThumbnailsProps, 'renderer'>;
const props = (given: Props): ThumbnailsProps => ({
  revision: 1,
  currentPage: 0,
  onChoose: vi.fn(),
  measure: () => ({ ...box }),
  ...given,
});

async function showThumbnails(given: Props) {
  const view = render(<Thumbnails {...props(given)} />);
  await act(async () => {});
  const list = view.container.querySelector<HTMLElement>('.thumbnails');
  if (!list) throw new Error('no list');
  return {
    list,
    rerender: async (next: Props) => {
      view.rerender(<Thumbnails {...props(next)} />);
      await act(async () => {});
    },
  };
}

async function scrollList(list: HTMLElement, scrollTop: number) {
  box.scrollTop = scrollTop;
  fireEvent.scroll(list);
  const due = frames.splice(0);
  act(() => due.forEach((callback) => callback(0)));
  await act(async () => {});
}

const thumb = (page: number) => screen.getByRole('button', { name: `Page ${page}` });
const listed = () => screen.getAllByRole('button').map((button) => button.title);

describe('Thumbnails', () => {
  it('lists numbered buttons for the pages within 300 px of the list’s view and marks the current one', async () => {
    await showThumbnails({ renderer: fakeRenderer(3000), currentPage: 1 });
    // 600 px on screen and 300 px below: tops up to 900 px, pages 1 to 5.
    expect(listed()).toEqual(['Page 1', 'Page 2', 'Page 3', 'Page 4', 'Page 5']);
    expect(thumb(2).textContent).toBe('2');
    expect(thumb(2).getAttribute('aria-current')).toBe('page');
    expect(thumb(2).classList.contains('thumbnail-current')).toBe(true);
    expect(thumb(1).getAttribute('aria-current')).toBeNull();
    expect(parseFloat(thumb(3).style.top)).toBeCloseTo(topOf(2), 6);
  });

  it('fetches each listed page at 180 px after the pages, and lets go of those that leave', async () => {
    const renderer = fakeRenderer(3000);
    const { list } = await showThumbnails({ renderer });
    expect(renderer.render.mock.calls.map(([page, width]) => [page, width])).toEqual(
      [0, 1, 2, 3, 4].map((page) => [page, 180]),
    );
    const request = renderer.render.mock.calls[0]?.[2];
    expect(request?.priority).toBe(RENDER_PRIORITY.thumbnail);
    expect(thumb(1).querySelector('img')?.getAttribute('src')).toBe('blob:0@180');

    await scrollList(list, topOf(2000));
    // Index 1,998 still ends within 300 px above the view.
    expect(listed()[0]).toBe('Page 1999');
    expect(listed()).toHaveLength(7);
    expect(request?.signal?.aborted).toBe(true);
  });

  it('keeps the placeholder when a thumbnail cannot be rendered, without retrying', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const renderer = fakeRenderer(40, async (page) => {
      if (page === 0) throw new Error('broken page');
      return `blob:${page}`;
    });
    const { list } = await showThumbnails({ renderer });
    expect(thumb(1).querySelector('img')).toBeNull();
    expect(thumb(1).querySelector('.thumbnail-placeholder')).not.toBeNull();
    expect(thumb(2).querySelector('img')).not.toBeNull();
    await scrollList(list, topOf(20));
    await scrollList(list, 0);
    expect(renderer.render.mock.calls.filter(([page]) => page === 0)).toHaveLength(1);
  });

  it('starts afresh for a new revision', async () => {
    const { rerender } = await showThumbnails({ renderer: fakeRenderer(2) });
    const second = fakeRenderer(2, () => new Promise(() => {}));
    await rerender({ renderer: second, revision: 2 });
    expect(thumb(1).querySelector('img')).toBeNull();
  });

  it('follows the current page, leaving the list alone while it is in view', async () => {
    const { rerender } = await showThumbnails({ renderer: fakeRenderer(3000) });
    await rerender({ renderer: fakeRenderer(3000), currentPage: 1 });
    expect(box.scrollTop).toBe(0);
    const renderer = fakeRenderer(3000);
    await rerender({ renderer, currentPage: 1500 });
    // Centred in the 600 px list.
    expect(box.scrollTop).toBeCloseTo(topOf(1500) - (600 - (PITCH - 14)) / 2, 6);
    expect(thumb(1501).getAttribute('aria-current')).toBe('page');
  });

  it('hands the chosen page to the owner', async () => {
    const onChoose = vi.fn();
    await showThumbnails({ renderer: fakeRenderer(3), onChoose });
    fireEvent.click(thumb(3));
    expect(onChoose).toHaveBeenCalledWith(2);
  });
});
