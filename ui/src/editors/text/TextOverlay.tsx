import { useLayoutEffect, useRef, type KeyboardEvent } from 'react';
import { readableColour } from './colour';
import { cssFont, displayFontFor } from './displayFont';
import { rangeText } from './editing';
import { fitFontSize } from './fitting';
import {
  currentText,
  isChanged,
  wordKey,
  type DragSelection,
  type EditingRange,
  type LayoutFonts,
  type LayoutPage,
  type LayoutWord,
  type WordEdits,
} from './layout';
import { fieldBox, wordBox, type PixelBox } from './overlayGeometry';

/** Text over a changed word is drawn as if on white, whatever its cover. */
const PAGE_WHITE = '#ffffff';

/** A request to put the caret somewhere in the field; `serial` tells requests apart. */
export interface CaretRequest {
  at: number | null;
  serial: number;
}

export interface TextOverlayProps {
  page: number;
  layoutPage: LayoutPage;
  /** The page's displayed width in pixels. */
  width: number;
  fonts: LayoutFonts;
  edits: WordEdits;
  /** The range being edited, when it is on this page. */
  range: EditingRange | null;
  caret: CaretRequest;
  /** The drag under way, when it is on this page. */
  drag: DragSelection | null;
  /** The width a text would take in a word's place at a size. */
  predicted(word: LayoutWord, text: string, size: number): number;
  onPressWord(page: number, index: number): void;
  onEnterWord(page: number, index: number): void;
  onActivateWord(page: number, index: number): void;
  onTakeLine(page: number, index: number): void;
  onFieldText(text: string): void;
  onFieldKey(event: KeyboardEvent<HTMLInputElement>): void;
  onFieldDone(): void;
}

const px = (box: PixelBox) => ({
  left: box.left,
  top: box.top,
  width: box.width,
  height: box.height,
});

function inside(index: number, from: number, to: number): boolean {
  return index >= Math.min(from, to) && index <= Math.max(from, to);
}

/** Stacking from the top: the field, changed words with text, removed words, unchanged words. */
function layerOf(changed: boolean, text: string): number {
  if (!changed) return 1;
  return text === '' ? 2 : 3;
}

/** The words of one page as boxes to click, and the field over the range being edited. */
export function TextOverlay(props: TextOverlayProps) {
  const { page, layoutPage, fonts, edits, range } = props;
  const scale = props.width / layoutPage.width;
  const words = layoutPage.words;
  const field = useRef<HTMLInputElement>(null);

  useLayoutEffect(() => {
    const input = field.current;
    if (!input) return;
    input.focus();
    const { at } = props.caret;
    if (at !== null) {
      const clamped = Math.min(at, input.value.length);
      input.setSelectionRange(clamped, clamped);
    }
    // Only a new range or a new request moves the focus and the caret.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [range?.from, range?.to, props.caret.serial]);

  const boxes = words.map((word, index) => {
    if (range && inside(index, range.from, range.to)) return null;
    const key = wordKey(page, index);
    const edit = edits[key];
    const text = currentText(edits, page, index, word);
    const changed = isChanged(edits, page, index, word);
    const box = wordBox(word, edit, scale);
    const dragged = props.drag !== null && inside(index, props.drag.anchor, props.drag.head);
    const classes = ['text-word'];
    if (changed) classes.push('is-changed');
    if (dragged) classes.push('is-dragged');
    const style: React.CSSProperties = {
      ...px(box),
      zIndex: layerOf(changed, text),
      ['--word-ink' as string]: word.color,
    };
    let shown = null;
    if (changed) {
      style.background = edit?.bg ?? PAGE_WHITE;
      if (text !== '') {
        const font = displayFontFor(word, text, fonts);
        const size = fitFontSize(
          (s) => props.predicted(word, text, s),
          word.size * scale,
          box.width,
        );
        style.font = cssFont(font, size);
        style.lineHeight = `${box.height}px`;
        style.color = readableColour(word.color, PAGE_WHITE);
        shown = text;
      }
    }
    return (
      <button
        key={key}
        type="button"
        className={classes.join(' ')}
        style={style}
        aria-label={text === '' ? 'Edit removed word' : `Edit "${text}"`}
        onPointerDown={(event) => {
          if (event.button !== 0) return;
          // The press starts a drag over words, not a text selection or a focus change.
          event.preventDefault();
          props.onPressWord(page, index);
        }}
        onPointerEnter={() => props.onEnterWord(page, index)}
        onDoubleClick={() => props.onTakeLine(page, index)}
        onKeyDown={(event) => {
          if (event.key !== 'Enter' && event.key !== ' ') return;
          event.preventDefault();
          props.onActivateWord(page, index);
        }}
      >
        {shown}
      </button>
    );
  });

  let editor = null;
  if (range) {
    const first = words[range.from]!;
    const last = words[range.to]!;
    const box = fieldBox(first, last, scale);
    const value = rangeText(words, edits, range);
    editor = (
      <input
        ref={field}
        className="text-field"
        type="text"
        aria-label="Edit text"
        spellCheck={false}
        value={value}
        style={{
          ...px(box),
          font: cssFont(displayFontFor(first, value, fonts), first.size * scale),
          lineHeight: `${box.height}px`,
          color: readableColour(first.color, PAGE_WHITE),
        }}
        onChange={(event) => props.onFieldText(event.target.value)}
        onKeyDown={props.onFieldKey}
        onBlur={props.onFieldDone}
        onDoubleClick={() => props.onTakeLine(page, range.from)}
      />
    );
  }

  return (
    <div className="text-overlay" data-page={page}>
      {boxes}
      {editor}
    </div>
  );
}
