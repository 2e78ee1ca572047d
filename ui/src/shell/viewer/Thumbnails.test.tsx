import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { DocumentRenderer, PageMetrics } from '../rendering';
import { Thumbnails } from './Thumbnails';

const LETTER: PageMetrics = { wPx: 1600, hPx: 2071, wPt: 612, hPt: 792 };

function fakeRenderer(
  count: number,
  render: (page: number, width?: number) => Promise<string> = async (page, width) =>
    `blob:${page}@${width}`,
) {
  const meta = Array.from({ length: count }, () => LETTER);
  return { meta, render: vi.fn(render), destroy: vi.fn(async () => {}) } satisfies DocumentRenderer;
}

/** Stands in for the browser's observer; the test decides what comes into view. */
class FakeObserver {
  static all: FakeObserver[] = [];
  readonly watched = new Set<Element>();
  constructor(
    private readonly callback: IntersectionObserverCallback,
    readonly options: IntersectionObserverInit,
  ) {
    FakeObserver.all.push(this);
  }
  observe(element: Element) {
    this.watched.add(element);
  }
  unobserve(element: Element) {
    this.watched.delete(element);
  }
  disconnect() {
    this.watched.clear();
  }
  show(elements: Element[]) {
    const entries = elements.map(
      (target) => ({ target, isIntersecting: true }) as IntersectionObserverEntry,
    );
    this.callback(entries, this as unknown as IntersectionObserver);
  }
}

const thumb = (page: number) => screen.getByRole('button', { name: `Page ${page}` });

async function bringIntoView(...pages: number[]) {
  const observer = FakeObserver.all[0];
  if (!observer) throw new Error('nothing observes the thumbnails');
  await act(async () => observer.show(pages.map(thumb)));
}

beforeEach(() => {
  FakeObserver.all = [];
  vi.stubGlobal('IntersectionObserver', FakeObserver);
});

afterEach(cleanup);

describe('Thumbnails', () => {
  it('lists one numbered button per page and marks the current one', () => {
    render(
      <Thumbnails renderer={fakeRenderer(3)} revision={1} currentPage={1} onChoose={vi.fn()} />,
    );
    const buttons = screen.getAllByRole('button');
    expect(buttons.map((b) => [b.title, b.textContent])).toEqual([
      ['Page 1', '1'],
      ['Page 2', '2'],
      ['Page 3', '3'],
    ]);
    expect(buttons.map((b) => b.getAttribute('aria-current'))).toEqual([null, 'page', null]);
    expect(buttons[1]?.classList.contains('thumbnail-current')).toBe(true);
  });

  it('fetches a page at 180 px the first time it nears the view, watching 300 px ahead', async () => {
    const renderer = fakeRenderer(4);
    const { container } = render(
      <Thumbnails renderer={renderer} revision={1} currentPage={0} onChoose={vi.fn()} />,
    );
    const observer = FakeObserver.all[0];
    expect(observer?.options.rootMargin).toBe('300px 0px');
    expect(observer?.options.root).toBe(container.firstChild);
    expect(renderer.render).not.toHaveBeenCalled();

    await bringIntoView(1, 2);
    expect(renderer.render.mock.calls).toEqual([
      [0, 180],
      [1, 180],
    ]);
    expect(thumb(1).querySelector('img')?.getAttribute('src')).toBe('blob:0@180');
    expect(thumb(3).querySelector('img')).toBeNull();
    // Fetched thumbnails stop watching, so seeing them again asks for nothing.
    expect(observer?.watched.has(thumb(1))).toBe(false);
    await bringIntoView(1, 2, 3);
    expect(renderer.render.mock.calls.map(([page]) => page)).toEqual([0, 1, 2]);
  });

  it('keeps the placeholder when a thumbnail cannot be rendered, without retrying', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const renderer = fakeRenderer(2, async (page) => {
      if (page === 0) throw new Error('broken page');
      return `blob:${page}`;
    });
    render(<Thumbnails renderer={renderer} revision={1} currentPage={0} onChoose={vi.fn()} />);
    await bringIntoView(1, 2);
    expect(thumb(1).querySelector('img')).toBeNull();
    expect(thumb(1).querySelector('.thumbnail-placeholder')).not.toBeNull();
    expect(thumb(2).querySelector('img')).not.toBeNull();
    await bringIntoView(1);
    expect(renderer.render).toHaveBeenCalledTimes(2);
  });

  it('starts afresh for a new revision', async () => {
    const first = fakeRenderer(2);
    const view = render(
      <Thumbnails renderer={first} revision={1} currentPage={0} onChoose={vi.fn()} />,
    );
    await bringIntoView(1);
    const second = fakeRenderer(2, async (page) => `blob:new-${page}`);
    view.rerender(<Thumbnails renderer={second} revision={2} currentPage={0} onChoose={vi.fn()} />);
    expect(thumb(1).querySelector('img')).toBeNull();
    await bringIntoView(1);
    expect(thumb(1).querySelector('img')?.getAttribute('src')).toBe('blob:new-0');
  });

  it('hands the chosen page to the owner', () => {
    const onChoose = vi.fn();
    render(
      <Thumbnails renderer={fakeRenderer(3)} revision={1} currentPage={0} onChoose={onChoose} />,
    );
    fireEvent.click(thumb(3));
    expect(onChoose).toHaveBeenCalledWith(2);
  });
});
