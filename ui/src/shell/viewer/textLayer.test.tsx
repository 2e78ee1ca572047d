import { cleanup, render, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { DocumentRenderer, PageText, TextSpan } from '../rendering';
import { PageShown } from './PageSlot';
import { TextLayer } from './TextLayer';
import { layoutTextLayer, selectedLayerText, textDirection } from './textLayer';

const span = (str: string, left: number, top: number, more: Partial<TextSpan> = {}): TextSpan => ({
  str,
  left,
  top,
  width: str.length * 6,
  fontSize: 10,
  angle: 0,
  fontName: 'Helvetica',
  ...more,
});

/**
 * A two-column page 500 px wide as the engine reads it: the left column's two lines first, then
 * the right column's line, which sits higher on the page than the left column's second line.
 */
const twoColumns: PageText = {
  width: 500,
  height: 700,
  text: '',
  styles: { Helvetica: { fontFamily: 'sans-serif' }, Times: { fontFamily: 'serif' } },
  spans: [
    span('Left ', 20, 100),
    span('column', 50, 100, { fontName: 'Times', endsLine: true }),
    span('goes on', 20, 300, { endsLine: true }),
    span('Right column', 270, 100, { endsLine: true }),
  ],
};

describe('layoutTextLayer', () => {
  it('keeps the engine’s reading order and splits lines where runs end them', () => {
    const lines = layoutTextLayer(twoColumns, 1000);
    expect(lines.map((line) => line.map((run) => run.text))).toEqual([
      ['Left ', 'column'],
      ['goes on'],
      ['Right column'],
    ]);
    expect(lines[0]?.[1]?.fontFamily).toBe('serif');
  });

  it('scales positions to the page as displayed, from the baseline', () => {
    const run = layoutTextLayer(twoColumns, 1000)[2]?.[0];
    expect(run).toMatchObject({ x: 540, baseline: 220, width: 144, fontSize: 20, angle: 0 });
  });

  it('makes each run a line when the engine marks no line ends', () => {
    const unmarked = {
      ...twoColumns,
      spans: twoColumns.spans.map((s) => ({ ...s, endsLine: false })),
    };
    expect(layoutTextLayer(unmarked, 500)).toHaveLength(4);
  });

  it('keeps the turn of text on a page turned a quarter', () => {
    // The page's level text runs down the screen once the page turns clockwise.
    const turned: PageText = {
      ...twoColumns,
      width: 700,
      height: 500,
      spans: [span('down the page', 400, 60, { angle: -Math.PI / 2, endsLine: true })],
    };
    const [run] = layoutTextLayer(turned, 350)[0] ?? [];
    expect(run).toMatchObject({ x: 200, baseline: 35, angle: -Math.PI / 2, dir: 'ltr' });
  });

  it('places a right-to-left run over its glyphs, which start at its right end', () => {
    const hebrew = 'שלום עולם';
    // The origin is the first letter's, 100 px from the left end of a 120 px run.
    const lines = layoutTextLayer(
      {
        ...twoColumns,
        spans: [
          span(hebrew, 300, 50, { width: -92, inkStart: -100, inkLength: 120, endsLine: true }),
        ],
      },
      1000,
    );
    expect(lines[0]?.[0]).toMatchObject({ x: 400, width: 240, baseline: 120, dir: 'rtl' });
  });

  it('moves the box of a turned run along its own baseline', () => {
    const lines = layoutTextLayer(
      {
        ...twoColumns,
        spans: [
          span('up', 100, 200, {
            angle: Math.PI / 2,
            inkStart: -10,
            inkLength: 30,
            endsLine: true,
          }),
        ],
      },
      500,
    );
    // Running up the page, ten pixels "before" the origin is ten pixels lower.
    expect(lines[0]?.[0]?.x).toBeCloseTo(100);
    expect(lines[0]?.[0]?.baseline).toBeCloseTo(220);
  });
});

describe('textDirection', () => {
  it.each([
    { text: 'hello', dir: 'ltr' },
    { text: 'مرحبا', dir: 'rtl' },
    { text: '12 שלום', dir: 'rtl' },
    { text: 'PDF שלום', dir: 'ltr' },
    { text: '42', dir: 'ltr' },
  ])('reads "$text" as $dir', ({ text, dir }) => {
    expect(textDirection(text)).toBe(dir);
  });
});

describe('the text layer', () => {
  afterEach(cleanup);

  const textRenderer = (page: PageText) =>
    ({
      meta: [{ wPx: 1000, hPx: 1400, wPt: 500, hPt: 700 }],
      render: vi.fn(async () => 'blob:page'),
      destroy: vi.fn(async () => {}),
      text: vi.fn(async () => page),
    }) satisfies DocumentRenderer;

  async function layer(page: PageText) {
    const renderer = textRenderer(page);
    const { container } = render(<TextLayer renderer={renderer} pageIndex={0} width={1000} />);
    await waitFor(() => expect(container.querySelectorAll('.text-run').length).toBeGreaterThan(0));
    const runs = Array.from(container.querySelectorAll('.text-line'), (line) =>
      Array.from(line.querySelectorAll('.text-run')),
    );
    return { container, runs, renderer };
  }

  function rangeBetween(start: Element, startOffset: number, end: Element, endOffset: number) {
    const range = document.createRange();
    range.setStart(start.firstChild as Node, startOffset);
    range.setEnd(end.firstChild as Node, endOffset);
    return range;
  }

  it('copies a selection across lines in reading order, a line feed between lines', async () => {
    const { runs } = await layer(twoColumns);
    const [left, column] = runs[0] ?? [];
    const [goesOn] = runs[1] ?? [];
    if (!left || !column || !goesOn) throw new Error('missing runs');
    expect(selectedLayerText(runs, rangeBetween(left, 2, goesOn, 4))).toBe('ft column\ngoes');
    expect(selectedLayerText(runs, rangeBetween(column, 0, column, 6))).toBe('column');
  });

  it('selects from the right column into nothing else', async () => {
    const { runs } = await layer(twoColumns);
    const right = runs[2]?.[0];
    if (!right) throw new Error('missing run');
    expect(selectedLayerText(runs, rangeBetween(right, 6, right, 12))).toBe('column');
  });

  it('asks for the page’s text once and turns turned runs', async () => {
    const turned = {
      ...twoColumns,
      spans: [span('up', 10, 10, { angle: Math.PI / 2, endsLine: true })],
    };
    const { container, renderer } = await layer(turned);
    expect(renderer.text).toHaveBeenCalledTimes(1);
    expect(renderer.text).toHaveBeenCalledWith(0);
    const run = container.querySelector<HTMLElement>('.text-run');
    expect(run?.style.transform).toContain(`rotate(${-Math.PI / 2}rad)`);
  });

  it('waits for the page’s picture before it asks for the text', async () => {
    const renderer = textRenderer(twoColumns);
    const layerWhile = (shown: boolean) => (
      <PageShown.Provider value={shown}>
        <TextLayer renderer={renderer} pageIndex={0} width={1000} />
      </PageShown.Provider>
    );
    const view = render(layerWhile(false));
    await new Promise((settle) => setTimeout(settle, 0));
    expect(renderer.text).not.toHaveBeenCalled();
    view.rerender(layerWhile(true));
    await waitFor(() => expect(view.container.querySelector('.text-run')).not.toBeNull());
    expect(renderer.text).toHaveBeenCalledTimes(1);
  });
});
