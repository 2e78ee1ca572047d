import { useEffect, useMemo, useRef, useState, type KeyboardEvent } from 'react';
import { logFailure } from '../../bridge';
import { useOnline } from '../../shell/hooks';
import { userMessage } from '../../shell/messages';
import { useDocument } from '../../shell/store';
import { useBusy } from '../../shell/widgets';
import { SurfaceViewer } from '../../pdfops/dock/SurfaceViewer';
import type { PageSurfaceProps } from '../../tools/descriptor';
import { useResultGuard } from '../../pdfops/dock/useResultGuard';
import { applyTextEdits, fontsOfRecords } from './applyTextEdits';
import { sampleBackground } from './background';
import { SignInDialog, useSignedIn } from './cloud';
import {
  commitRange,
  joinBackward,
  joinForward,
  mergedGroup,
  neighbourRange,
  setRangeText,
  type BackgroundSampler,
} from './editing';
import {
  changedCount,
  type DragSelection,
  type EditingRange,
  type LayoutWord,
  type WordEdits,
} from './layout';
import { lineOf } from './lines';
import { measureWithCanvas, predictedWidth, type TextMeasure } from './measure';
import { PagePixelCache, readPagePixels } from './pagePixels';
import { textEditRecords } from './records';
import { TextDock } from './TextDock';
import { TextOverlay, type CaretRequest } from './TextOverlay';
import { useEditLayout } from './useEditLayout';
import '../../pdfops/dock/dock.css';
import './text.css';

export const SAVE_FAILED = 'Could not save your edits.';

export interface TextEditorProps extends PageSurfaceProps {
  /** Hands over to the markup editor. */
  onMarkup(): void;
  /** The editor stays open over the revision its save installs, whose bytes are `bytesId`. */
  onStaysOpenFor(bytesId: number): void;
  /** Measures text; the web view's canvas unless given. */
  measure?: TextMeasure;
}

/** What the user is doing with the words; forgotten whenever the document's bytes change. */
interface Session {
  edits: WordEdits;
  range: EditingRange | null;
  caret: CaretRequest;
  drag: DragSelection | null;
  saveError: string | null;
}

const FRESH: Session = {
  edits: {},
  range: null,
  caret: { at: null, serial: 0 },
  drag: null,
  saveError: null,
};

const sameRange = (a: EditingRange | null, b: EditingRange | null) =>
  a !== null && b !== null && a.page === b.page && a.from === b.from && a.to === b.to;

/**
 * Retypes the words printed on the pages: the API server reads where every word is, the user
 * edits them in place, and saving covers each changed word and draws the new text over it.
 */
export function TextEditor(props: TextEditorProps) {
  const { doc } = props;
  const measure = props.measure ?? measureWithCanvas;
  const { replace } = useDocument();
  const online = useOnline();
  const signedIn = useSignedIn();
  const { mounted, claim } = useResultGuard(doc.id);
  const [saving, runSaving] = useBusy();
  const [signInOpen, setSignInOpen] = useState(false);
  const [session, setSession] = useState<Session>(FRESH);
  const latest = useRef(session);
  latest.current = session;

  const renderer = useRef(doc.renderer);
  renderer.current = doc.renderer;
  const pixels = useMemo(
    () => new PagePixelCache((page) => readPagePixels(renderer.current, page), logFailure),
    [],
  );

  const phase = useEditLayout(doc, online, () => {
    pixels.clear();
    setSession(FRESH);
  });
  useEffect(() => {
    if (phase.kind === 'sign-in') setSignInOpen(true);
  }, [phase.kind]);

  const ready = phase.kind === 'ready' ? phase : null;
  const layout = ready?.layout;
  const fonts = ready?.fonts ?? {};

  const sample: BackgroundSampler = (page, box) => {
    const found = pixels.get(page);
    const width = layout?.pages[page]?.width;
    return found && width ? sampleBackground(found, width, box) : undefined;
  };
  const predicted = (word: LayoutWord, text: string, size: number) =>
    predictedWidth(measure, fonts, word, text, size);
  const wordsOf = (page: number) => layout?.pages[page]?.words ?? [];

  /** Commits the range being edited: the overflow rule may hand a long word its whole line. */
  const committed = (current: Session): Session => {
    const { range } = current;
    if (!range) return current;
    const atOwnSize = (word: LayoutWord, text: string) => predicted(word, text, word.size);
    const edits = commitRange(wordsOf(range.page), current.edits, range, atOwnSize, sample);
    return { ...current, edits, range: null };
  };

  const startEditing = (range: EditingRange, caret: number | null = null) => {
    pixels.ensure(range.page);
    setSession((current) => {
      const left = sameRange(current.range, range) ? current : committed(current);
      return {
        ...left,
        range,
        drag: null,
        caret: { at: caret, serial: current.caret.serial + 1 },
      };
    });
  };

  const commit = () => setSession(committed);

  // A drag ends wherever the pointer is let go.
  const dragging = session.drag !== null;
  useEffect(() => {
    if (!dragging) return;
    const end = () => {
      const drag = latest.current.drag;
      if (!drag) return;
      const range =
        drag.anchor === drag.head
          ? mergedGroup(wordsOf(drag.page), latest.current.edits, drag.page, drag.anchor)
          : {
              page: drag.page,
              from: Math.min(drag.anchor, drag.head),
              to: Math.max(drag.anchor, drag.head),
            };
      startEditing(range);
    };
    window.addEventListener('pointerup', end);
    return () => window.removeEventListener('pointerup', end);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [dragging]);

  const onFieldKey = (event: KeyboardEvent<HTMLInputElement>) => {
    const { range, edits } = latest.current;
    if (!range) return;
    const words = wordsOf(range.page);
    const input = event.currentTarget;
    const value = input.value;
    const start = input.selectionStart ?? 0;
    const end = input.selectionEnd ?? 0;
    const collapsed = start === end;
    const atStart = collapsed && start === 0;
    const atEnd = collapsed && end === value.length;
    const move = (forward: boolean) => {
      const target = neighbourRange(words, edits, range, forward);
      if (target) startEditing(target, forward ? 0 : null);
    };
    const join = (grown: ReturnType<typeof joinBackward>) => {
      if (!grown) return;
      event.preventDefault();
      pixels.ensure(range.page);
      setSession((current) => ({
        ...current,
        edits: setRangeText(words, current.edits, grown.range, grown.text, sample),
        range: grown.range,
        caret: { at: grown.caret, serial: current.caret.serial + 1 },
      }));
    };
    switch (event.key) {
      case 'Enter':
      case 'Escape':
        event.preventDefault();
        commit();
        return;
      case 'Tab':
        event.preventDefault();
        move(!event.shiftKey);
        return;
      case 'ArrowRight':
        if (atEnd) {
          event.preventDefault();
          move(true);
        }
        return;
      case 'ArrowLeft':
        if (atStart) {
          event.preventDefault();
          move(false);
        }
        return;
      case 'Backspace':
        if (atStart) join(joinBackward(words, edits, range, value));
        return;
      case 'Delete':
        if (atEnd) join(joinForward(words, edits, range, value));
        return;
    }
  };

  const onFieldText = (text: string) =>
    setSession((current) =>
      current.range
        ? {
            ...current,
            edits: setRangeText(
              wordsOf(current.range.page),
              current.edits,
              current.range,
              text,
              sample,
            ),
          }
        : current,
    );

  const changed = layout ? changedCount(layout, session.edits) : 0;

  const save = () => {
    if (!layout) return;
    const { edits } = committed(latest.current);
    const records = textEditRecords(layout, edits, predicted);
    if (records.length === 0) return;
    void runSaving(async () => {
      setSession((current) => ({ ...committed(current), saveError: null }));
      try {
        const result = await applyTextEdits(
          doc.bytes,
          records,
          fontsOfRecords(layout, fonts, records),
        );
        if (!(await claim(result))) return;
        props.onStaysOpenFor(result.id);
        await replace(result);
      } catch (failure) {
        const sentence = userMessage(failure, SAVE_FAILED);
        if (mounted.current) setSession((current) => ({ ...current, saveError: sentence }));
      }
    });
  };

  const showOverlay = online && layout !== undefined;
  return (
    <div className="page-surface text-editor">
      <SurfaceViewer
        surface={props}
        overlay={(page, width) => {
          const layoutPage = layout?.pages[page];
          if (!showOverlay || !layoutPage || !(layoutPage.width > 0)) return null;
          const { range, drag } = session;
          return (
            <TextOverlay
              page={page}
              layoutPage={layoutPage}
              width={width}
              fonts={fonts}
              edits={session.edits}
              range={range?.page === page ? range : null}
              caret={session.caret}
              drag={drag?.page === page ? drag : null}
              predicted={predicted}
              onPressWord={(p, index) =>
                setSession((current) => ({
                  ...current,
                  drag: { page: p, anchor: index, head: index },
                }))
              }
              onEnterWord={(p, index) =>
                setSession((current) =>
                  current.drag?.page === p
                    ? { ...current, drag: { ...current.drag, head: index } }
                    : current,
                )
              }
              onActivateWord={(p, index) =>
                startEditing(mergedGroup(wordsOf(p), latest.current.edits, p, index))
              }
              onTakeLine={(p, index) => startEditing({ page: p, ...lineOf(wordsOf(p), index) })}
              onFieldText={onFieldText}
              onFieldKey={onFieldKey}
              onFieldDone={commit}
            />
          );
        }}
      />
      <TextDock
        signedIn={signedIn}
        online={online}
        phase={phase}
        changed={changed}
        saving={saving}
        saveError={session.saveError}
        onSave={save}
        onSignIn={() => setSignInOpen(true)}
        onMarkup={props.onMarkup}
        onClose={props.onClose}
      />
      {signInOpen && <SignInDialog onClose={() => setSignInOpen(false)} />}
    </div>
  );
}
