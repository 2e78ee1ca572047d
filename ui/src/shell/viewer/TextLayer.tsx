import { useContext, useEffect, useLayoutEffect, useMemo, useRef, useState } from 'react';
import type { DocumentRenderer, PageText } from '../rendering';
import { layoutTextLayer, selectedLayerText } from './textLayer';
import { logFailure } from '../../bridge/ipc';
import { PageShown } from './PageSlot';

export interface TextLayerProps {
  renderer: DocumentRenderer;
  pageIndex: number;
  width: number;
}

/**
 * The page's text, invisible, where the page shows it: dragging selects it, a double click a
 * word, a triple click a line, and copying gives the words in the page's reading order.
 */
export function TextLayer({ renderer, pageIndex, width }: TextLayerProps) {
  const [page, setPage] = useState<PageText | null>(null);
  const root = useRef<HTMLDivElement>(null);
  const shown = useContext(PageShown);

  useEffect(() => {
    if (!renderer.text || !shown) return;
    let live = true;
    renderer.text(pageIndex).then(
      (text) => {
        if (live && text && Array.isArray(text.spans)) setPage(text);
      },
      // Without its text the page still reads; it just cannot be selected.
      logFailure,
    );
    return () => {
      live = false;
    };
  }, [renderer, pageIndex, shown]);

  const lines = useMemo(() => (page ? layoutTextLayer(page, width) : []), [page, width]);

  // Stretch each run to the length the page gives it: the stand-in font is narrower or wider.
  // Every width is read before any run is changed, so the page is laid out once, not per run.
  useLayoutEffect(() => {
    const element = root.current;
    if (!element) return;
    const runs = Array.from(element.querySelectorAll<HTMLElement>('.text-run'));
    const naturals = runs.map((run) => run.offsetWidth);
    runs.forEach((run, index) => {
      const natural = naturals[index] ?? 0;
      const wanted = Number(run.dataset.width);
      const turn = run.dataset.turn ?? '';
      const stretch = natural > 0 && wanted > 0 ? ` scaleX(${wanted / natural})` : '';
      run.style.transform = `${turn}${stretch}`.trim();
    });
  }, [lines]);

  const onCopy = (event: React.ClipboardEvent) => {
    const selection = window.getSelection();
    const element = root.current;
    if (!selection || selection.rangeCount === 0 || !element) return;
    const runs = Array.from(element.querySelectorAll('.text-line'), (line) =>
      Array.from(line.querySelectorAll('.text-run')),
    );
    const text = selectedLayerText(runs, selection.getRangeAt(0));
    if (text === '') return;
    event.clipboardData.setData('text/plain', text);
    event.preventDefault();
  };

  return (
    <div className="text-layer" ref={root} onCopy={onCopy}>
      {lines.map((line, l) => (
        <div className="text-line" key={l}>
          {line.map((span, s) => (
            <span
              key={s}
              className="text-run"
              dir={span.dir}
              data-width={span.width}
              data-turn={span.angle !== 0 ? `rotate(${-span.angle}rad)` : undefined}
              style={{
                left: span.x,
                top: span.baseline - span.fontSize,
                fontSize: span.fontSize,
                fontFamily: span.fontFamily,
                transform: span.angle !== 0 ? `rotate(${-span.angle}rad)` : undefined,
              }}
            >
              {span.text}
            </span>
          ))}
        </div>
      ))}
    </div>
  );
}
