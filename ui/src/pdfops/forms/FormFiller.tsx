import { useCallback, useEffect, useMemo, useReducer, useRef, useState } from 'react';
import { logFailure } from '../../bridge';
import { releaseBlob } from '../../bridge/blobs';
import { userMessage } from '../../shell/messages';
import { useDocument } from '../../shell/store';
import { useBusy } from '../../shell/widgets';
import { SurfaceViewer } from '../dock/SurfaceViewer';
import type { PageSurfaceProps } from '../../tools/descriptor';
import { useMounted } from '../dock/useMounted';
import { FieldSpots } from './FieldSpots';
import { fillerReducer, pageOf, READING, spotsByPage } from './filler';
import { FormDock } from './FormDock';
import { fillFormFields, readFormFields } from './forms';
import '../dock/dock.css';
import './forms.css';

export type FormFillerProps = PageSurfaceProps;

/** The viewer with a button over every field widget, and the list of fields to fill. */
export function FormFiller(props: FormFillerProps) {
  const { doc, onClose, onScrollTarget } = props;
  const { replace } = useDocument();
  const [state, dispatch] = useReducer(fillerReducer, READING);
  const [busy, runBusy] = useBusy();
  const mounted = useMounted();
  const inputs = useRef(new Map<number, HTMLElement>());

  // The surface outlives revisions: every new version of the document (or another tab's) is
  // read afresh, and an answer for bytes no longer shown is dropped.
  const bytes = doc.bytes;
  useEffect(() => {
    let current = true;
    dispatch({ type: 'read' });
    readFormFields(bytes).then(
      (fields) => {
        if (current) dispatch({ type: 'read-done', fields });
      },
      (error: unknown) => {
        if (current) {
          dispatch({ type: 'read-failed', error: userMessage(error, 'Could not read the form.') });
        }
      },
    );
    return () => {
      current = false;
    };
  }, [bytes]);

  const fields = state.phase === 'ready' ? state.fields : null;
  const selected = state.phase === 'ready' ? state.selected : null;
  const pages = useMemo(() => (fields ? spotsByPage(fields) : null), [fields]);

  // The input is focused once the selection has been drawn, after the click that asked for it
  // has given the focus to its spot. A new request each time, so a second click focuses again.
  const [focusRequest, setFocusRequest] = useState<{ field: number } | null>(null);
  useEffect(() => {
    if (focusRequest) inputs.current.get(focusRequest.field)?.focus();
  }, [focusRequest]);

  const pick = useCallback(
    (index: number) => {
      const field = fields?.[index];
      if (!field) return;
      dispatch({ type: 'select', field: index });
      const page = pageOf(field);
      if (page !== null) onScrollTarget(page);
      setFocusRequest({ field: index });
    },
    [fields, onScrollTarget],
  );

  const save = () => {
    if (!fields) return;
    const target = doc.id;
    void runBusy(async () => {
      try {
        const result = await fillFormFields(bytes, fields);
        if (!mounted.current) {
          await releaseBlob(result).catch(logFailure);
          return;
        }
        // The values belong to the document they were read from, even if another tab came forward.
        await replace(result, target);
        if (mounted.current) onClose();
      } catch (failure) {
        const sentence = userMessage(failure, 'Could not fill the form.');
        if (mounted.current) dispatch({ type: 'save-failed', error: sentence });
      }
    });
  };

  return (
    <div className="page-surface">
      <SurfaceViewer
        surface={props}
        overlay={(pageIndex, width, height) => {
          const spots = pages?.get(pageIndex);
          if (!spots || !fields) return null;
          return (
            <FieldSpots
              spots={spots}
              fields={fields}
              selected={selected}
              width={width}
              height={height}
              onPick={pick}
            />
          );
        }}
      />
      <FormDock
        state={state}
        busy={busy}
        onClose={onClose}
        onPick={pick}
        onFocusField={(index) => dispatch({ type: 'select', field: index })}
        onEdit={(index, value) => dispatch({ type: 'edit', field: index, value })}
        onSave={save}
        inputRef={(index, element) => {
          if (element) inputs.current.set(index, element);
          else inputs.current.delete(index);
        }}
      />
    </div>
  );
}
