import { useState } from 'react';
import { putBlob } from '../../bridge/blobs';
import { useOnline } from '../../shell/hooks';
import { errorMessage } from '../../shell/messages';
import { formatSize } from '../../shell/home/formats';
import { BusyButton, FileDropArea, Note } from '../../shell/widgets';
import { useMounted } from '../../pdfops/dock/useMounted';
import type { ToolDescriptor, ToolId, ToolPageProps } from '../../tools/descriptor';
import { SignInRequiredError } from '../api';
import { useAuth } from '../auth';
import { busyLabel, uploadForConversion } from './convert';
import { pdfNameFor } from './resultName';
import { PANEL_OFFLINE, SOMETHING_WENT_WRONG } from './ServerToolPanel';
import './serverTools.css';

export const PAGE_NEEDS_ACCOUNT = 'This tool runs in the Parvelo cloud and needs your account.';

/** Which office files each conversion takes. */
export const OFFICE_INPUTS = {
  'word-to-pdf': { type: 'Word', extension: 'docx' },
  'excel-to-pdf': { type: 'Excel', extension: 'xlsx' },
  'powerpoint-to-pdf': { type: 'PowerPoint', extension: 'pptx' },
} as const satisfies Partial<Record<ToolId, { type: string; extension: string }>>;

export type OfficeToolId = keyof typeof OFFICE_INPUTS;

export interface OfficeToPdfPageProps extends ToolPageProps {
  tool: ToolDescriptor & { readonly id: OfficeToolId };
  /** A new Idempotency-Key per run; the web view's own random UUIDs unless a test lends some. */
  newKey?: () => string;
}

/** Turns a Word, Excel or PowerPoint file into a PDF on the API server and opens it as a tab. */
export function OfficeToPdfPage({
  tool,
  openResult,
  newKey = () => crypto.randomUUID(),
}: OfficeToPdfPageProps) {
  const input = OFFICE_INPUTS[tool.id];
  const auth = useAuth();
  const online = useOnline();
  const mounted = useMounted();
  const [file, setFile] = useState<File | null>(null);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);

  if (auth.ready && !auth.user) {
    return (
      <div className="server-page">
        <p className="server-tool-line">{PAGE_NEEDS_ACCOUNT}</p>
        <button type="button" className="button button-primary" onClick={auth.openSignIn}>
          Sign in
        </button>
      </div>
    );
  }

  const run = async () => {
    if (!file || busy || tool.server?.kind !== 'sync') return;
    setBusy(true);
    setError(null);
    try {
      const result = await uploadForConversion(tool.server.endpoint, file, newKey());
      if (!mounted.current) return;
      const handle = await putBlob(await result.arrayBuffer());
      await openResult(handle, pdfNameFor(file.name));
    } catch (failure) {
      if (!mounted.current) return;
      if (failure instanceof SignInRequiredError) auth.openSignIn();
      else setError(errorMessage(failure, SOMETHING_WENT_WRONG));
    } finally {
      if (mounted.current) setBusy(false);
    }
  };

  return (
    <div className="server-page">
      {file ? (
        <div className="file-card">
          <span className="file-card-name" title={file.name}>
            {file.name}
          </span>
          <span className="file-card-size">{formatSize(file.size)}</span>
          <button
            type="button"
            className="signin-link"
            disabled={busy}
            onClick={() => setFile(null)}
          >
            Change
          </button>
        </div>
      ) : (
        <FileDropArea
          filter={{ name: input.type, extensions: [input.extension] }}
          label={`Choose a ${input.type} file`}
          onFiles={(files) => setFile(files[0] ?? null)}
        />
      )}
      {!online && <Note kind="warn">{PANEL_OFFLINE}</Note>}
      {error && <Note kind="error">{error}</Note>}
      {file && (
        <BusyButton busy={busy} disabled={!online} onClick={() => void run()}>
          {busy ? busyLabel(null) : tool.name}
        </BusyButton>
      )}
    </div>
  );
}
