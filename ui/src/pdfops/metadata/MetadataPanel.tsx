import { useEffect, useRef, useState } from 'react';
import { BusyButton, LabelledField, Note } from '../../shell/widgets';
import type { DockPanelProps } from '../dock/types';
import { useMounted } from '../dock/useMounted';
import {
  presentItems,
  readMetadata,
  removeMetadata,
  somethingRemains,
  writeMetadata,
  type MetadataForm,
  type MetadataInfo,
} from './metadata';
import './metadata.css';
import { logFailure } from '../../bridge/ipc';

const EMPTY: MetadataForm = { title: '', author: '', subject: '', keywords: '' };

const FIELDS: readonly {
  key: keyof MetadataForm;
  label: string;
  limit: number;
  placeholder: string;
}[] = [
  { key: 'title', label: 'Title', limit: 300, placeholder: 'Untitled' },
  { key: 'author', label: 'Author', limit: 200, placeholder: '—' },
  { key: 'subject', label: 'Subject', limit: 300, placeholder: '—' },
  { key: 'keywords', label: 'Keywords', limit: 500, placeholder: 'comma, separated' },
];

/** Shows and edits the document's descriptive information, and strips it for privacy. */
export function MetadataPanel({ doc, busy, apply }: DockPanelProps) {
  const [form, setForm] = useState<MetadataForm>(EMPTY);
  const [info, setInfo] = useState<MetadataInfo | null>(null);
  const [deep, setDeep] = useState(false);
  const [success, setSuccess] = useState<string | null>(null);
  const mounted = useMounted();
  // A revision this panel made keeps its success note through the reload it causes.
  const ownRevision = useRef(false);

  useEffect(() => {
    let current = true;
    if (ownRevision.current) {
      ownRevision.current = false;
    } else {
      setSuccess(null);
    }
    readMetadata(doc.bytes).then(
      (read) => {
        if (!current) return;
        setInfo(read);
        setForm({
          title: read.title ?? '',
          author: read.author ?? '',
          subject: read.subject ?? '',
          keywords: read.keywords ?? '',
        });
      },
      (error: unknown) => {
        logFailure(error);
        if (current) setInfo(null);
      },
    );
    return () => {
      current = false;
    };
  }, [doc.bytes]);

  const save = async () => {
    const fields = form;
    ownRevision.current = true;
    const finished = await apply((pdf) => writeMetadata(pdf, fields), {
      staysOpen: true,
      failure: 'Could not save metadata.',
    });
    if (!finished) ownRevision.current = false;
    else if (mounted.current) setSuccess('Metadata saved to the document.');
  };

  const remove = async () => {
    if (!info) return;
    let note = '';
    ownRevision.current = true;
    const finished = await apply(
      async (pdf) => {
        const cleaned = await removeMetadata(pdf, deep);
        note = somethingRemains(await readMetadata(cleaned))
          ? 'Removed. Some items remain, try Deep clean.'
          : '✓ All metadata removed.';
        return cleaned;
      },
      { staysOpen: true, failure: 'Could not clean this PDF.' },
    );
    if (!finished) ownRevision.current = false;
    else if (mounted.current) setSuccess(note);
  };

  const items = info ? presentItems(info) : [];
  return (
    <div className="dock-panel metadata-panel">
      {success && <Note kind="ok">{success}</Note>}
      <h3 className="dock-heading">Document details</h3>
      {FIELDS.map(({ key, label, limit, placeholder }) => (
        <LabelledField key={key} label={label}>
          <input
            className="dock-input"
            type="text"
            value={form[key]}
            maxLength={limit}
            placeholder={placeholder}
            onChange={(event) => {
              const value = event.target.value;
              setForm((current) => ({ ...current, [key]: value }));
              setSuccess(null);
            }}
          />
        </LabelledField>
      ))}
      <BusyButton busy={busy} onClick={() => void save()}>
        Save metadata
      </BusyButton>
      <p className="dock-line">
        Saving sets the modification date to now and drops the XMP copy so nothing contradicts these
        values.
      </p>
      <hr className="dock-separator" />
      <h3 className="dock-heading">Remove everything</h3>
      <p className="dock-line">
        Strip author, dates and hidden info for privacy.
        {items.length > 0 && ` This file also has: ${items.join(', ')}.`}
      </p>
      <label className="checkbox">
        <input type="checkbox" checked={deep} onChange={(event) => setDeep(event.target.checked)} />
        Deep clean (attachments, JavaScript, auto-actions)
      </label>
      <button
        type="button"
        className="button busy-button"
        disabled={busy}
        aria-busy={busy || undefined}
        onClick={() => void remove()}
      >
        Remove all metadata
      </button>
    </div>
  );
}
