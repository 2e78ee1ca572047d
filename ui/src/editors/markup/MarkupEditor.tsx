import { useEffect, useReducer, useRef, useState } from 'react';
import { logFailure } from '../../bridge';
import { releaseBlob, type BlobHandle } from '../../bridge/blobs';
import { userMessage } from '../../shell/messages';
import { useDocument } from '../../shell/store';
import type { MarkupMode } from './items';
import { SurfaceViewer } from '../../pdfops/dock/SurfaceViewer';
import type { PageSurfaceProps } from '../../tools/descriptor';
import { useBusy } from '../../shell/widgets';
import { useResultGuard } from '../../pdfops/dock/useResultGuard';
import {
  REDACTION_CHECK_FAILED,
  redactionBoxes,
  redactPages,
  verifyRedaction,
} from '../redact/redaction';
import { SignaturePad } from '../signature/SignaturePad';
import { readStoredSignature, storeSignature } from '../signature/storedSignature';
import { applyMarkup } from './applyMarkup';
import { editorReducer, initialEditorState } from './editorState';
import { MarkupDock } from './MarkupDock';
import { MarkupOverlay } from './MarkupOverlay';
import { markupRecords } from './records';
import '../../pdfops/dock/dock.css';
import './markup.css';

export interface MarkupEditorProps extends PageSurfaceProps {
  mode: MarkupMode;
  /** Switches to the text editor, where there is one. */
  onEditText?: () => void;
}

export const SAVE_FAILED = 'Could not save your changes.';

/** Whether the keyboard is typing somewhere, where Delete and Backspace belong to the field. */
function typingInField(): boolean {
  const active = document.activeElement;
  return (
    active instanceof HTMLInputElement ||
    active instanceof HTMLTextAreaElement ||
    active instanceof HTMLSelectElement ||
    (active instanceof HTMLElement && active.isContentEditable)
  );
}

/**
 * The pages with an overlay each on which text, strokes, highlights, signatures and redaction
 * boxes are put, and the dock that saves them. Changing the mode keeps the items.
 */
export function MarkupEditor(props: MarkupEditorProps) {
  const { doc, mode, onClose: onExit } = props;
  const { replace } = useDocument();
  const [state, dispatch] = useReducer(editorReducer, mode, initialEditorState);
  const [busy, runBusy] = useBusy();
  const [error, setError] = useState<string | null>(null);
  const [signature, setSignature] = useState<string | null>(null);
  const [startPicture, setStartPicture] = useState<string | null>(null);
  const { mounted: alive, claim } = useResultGuard(doc.id);

  const shownMode = useRef(mode);
  useEffect(() => {
    if (shownMode.current === mode) return;
    shownMode.current = mode;
    dispatch({ type: 'mode', mode });
  }, [mode]);

  // Each time signing begins, the remembered signature is offered again.
  useEffect(() => {
    if (mode !== 'sign') return;
    let current = true;
    setStartPicture(null);
    void readStoredSignature().then((stored) => {
      if (!current || !stored) return;
      setSignature(stored);
      setStartPicture(stored);
    });
    return () => {
      current = false;
    };
  }, [mode]);

  const selected = state.selected;
  useEffect(() => {
    if (selected === null) return;
    const onKey = (event: KeyboardEvent) => {
      if ((event.key === 'Delete' || event.key === 'Backspace') && !typingInField()) {
        event.preventDefault();
        dispatch({ type: 'remove', id: selected, how: 'key' });
      }
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [selected]);

  const onSignature = (dataUrl: string | null) => {
    setSignature(dataUrl);
    if (dataUrl) storeSignature(dataUrl).catch(logFailure);
  };

  /** Installs the result unless the user has left this document meanwhile. */
  const install = async (result: BlobHandle) => {
    if (!(await claim(result))) return;
    await replace(result);
    onExit();
  };

  const save = () => {
    if (state.items.length === 0) {
      onExit();
      return;
    }
    const items = state.items;
    void runBusy(async () => {
      setError(null);
      try {
        if (mode !== 'redact') {
          await install(await applyMarkup(doc.bytes, markupRecords(items, doc.renderer.meta)));
          return;
        }
        const boxes = redactionBoxes(items);
        const redacted = await redactPages(doc.bytes, boxes);
        let check;
        try {
          check = await verifyRedaction(redacted, boxes);
        } catch (failure) {
          await releaseBlob(redacted).catch(logFailure);
          throw failure;
        }
        if (!check.passed) {
          await releaseBlob(redacted).catch(logFailure);
          if (alive.current) setError(REDACTION_CHECK_FAILED);
          return;
        }
        await install(redacted);
      } catch (failure) {
        const sentence = userMessage(failure, SAVE_FAILED);
        if (alive.current) setError(sentence);
      }
    });
  };

  const meta = doc.renderer.meta;
  return (
    <div className="page-surface markup-editor">
      <SurfaceViewer
        surface={props}
        overlay={(page, width, height) => (
          <MarkupOverlay
            page={page}
            width={width}
            height={height}
            widthPt={meta[page]?.wPt ?? 0}
            items={state.items.filter((item) => item.page === page)}
            state={state}
            dispatch={dispatch}
            signature={signature}
          />
        )}
      />
      <MarkupDock
        mode={mode}
        state={state}
        dispatch={dispatch}
        busy={busy}
        error={error}
        onSave={save}
        onClose={onExit}
        onEditText={props.onEditText}
        pad={
          mode === 'sign' ? (
            <SignaturePad startPicture={startPicture} onSignature={onSignature} />
          ) : undefined
        }
      />
    </div>
  );
}
