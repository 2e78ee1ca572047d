import { useRef, useState } from 'react';
import { getBlobBytes } from '../../bridge/blobs';
import { saveBytesAs } from '../../bridge/dialogs';
import { asPdfFile, baseName, openFileExternally, revealPath } from '../../bridge/files';
import { logFailure } from '../../bridge/ipc';
import { RailPanel } from '../../shell/document/RailPanel';
import { useOnline } from '../../shell/hooks';
import { errorMessage } from '../../shell/messages';
import type { DocumentRecord } from '../../shell/store';
import { runLabel, type ToolDescriptor } from '../../tools/descriptor';
import { BusyButton, LabelledField, Note } from '../../shell/widgets';
import { SignInRequiredError } from '../api';
import { useMounted } from '../../pdfops/dock/useMounted';
import { useAuth } from '../auth';
import { busyLabel, runJob, uploadWithFields, type JobState, type Stage } from './convert';
import { resultName } from './resultName';
import './serverTools.css';

export const PANEL_NEEDS_ACCOUNT = 'This tool runs in the Parvelo cloud, so it needs your account.';
export const PANEL_OFFLINE =
  'You’re offline. This tool runs in the Parvelo cloud, so it needs an internet connection.';
export const PROTECT_NEEDS_PASSWORD = 'Enter a password to protect the PDF.';
export const SOMETHING_WENT_WRONG = 'Something went wrong.';

export interface ServerToolPanelProps {
  tool: ToolDescriptor;
  doc: DocumentRecord;
  onClose(): void;
}

/** Sends the open document to the API server and saves what comes back where the user says. */
export function ServerToolPanel({ tool, doc, onClose }: ServerToolPanelProps) {
  const toolId = tool.id;
  const auth = useAuth();
  const online = useOnline();
  const [password, setPassword] = useState(() =>
    toolId === 'unlock-pdf' ? (doc.password ?? '') : '',
  );
  const [busy, setBusy] = useState(false);
  const [stage, setStage] = useState<Stage | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [savedPath, setSavedPath] = useState<string | null>(null);
  // One job state per tool and revision: a run that timed out picks its job up again.
  const job = useRef<{ owner: string; state: JobState }>({ owner: '', state: { jobId: null } });
  const owner = `${toolId}:${doc.id}:${doc.rev}`;
  if (job.current.owner !== owner) job.current = { owner, state: { jobId: null } };
  const mounted = useMounted();
  const running = useRef(false);

  const server = tool.server;
  const title = tool.name;

  const run = async () => {
    if (!server || running.current) return;
    if (toolId === 'protect-pdf' && password === '') {
      setError(PROTECT_NEEDS_PASSWORD);
      return;
    }
    running.current = true;
    setBusy(true);
    setError(null);
    setSavedPath(null);
    const { name } = doc;
    const state = job.current.state;
    try {
      const file = asPdfFile(await getBlobBytes(doc.bytes), name);
      const result =
        server.kind === 'queued'
          ? await runJob(server.job, file, state, (next) => {
              if (mounted.current) setStage(next);
            })
          : await uploadWithFields(server.endpoint, file, { password });
      if (!mounted.current) return;
      const path = await saveBytesAs(
        await result.arrayBuffer(),
        resultName(name, server.outExt),
        server.outExt,
      );
      if (path === null || !mounted.current) return;
      setSavedPath(path);
      openFileExternally(path).catch(logFailure);
    } catch (failure) {
      if (!mounted.current) return;
      if (failure instanceof SignInRequiredError) auth.openSignIn();
      else setError(errorMessage(failure, SOMETHING_WENT_WRONG));
    } finally {
      running.current = false;
      if (mounted.current) {
        setBusy(false);
        setStage(null);
      }
    }
  };

  let body;
  if (auth.ready && !auth.user) {
    body = (
      <div className="server-tool">
        <p className="server-tool-line">{PANEL_NEEDS_ACCOUNT}</p>
        <button type="button" className="button button-primary" onClick={auth.openSignIn}>
          Sign in
        </button>
      </div>
    );
  } else if (savedPath !== null) {
    body = (
      <div className="server-tool">
        <Note kind="ok">Saved as {baseName(savedPath)} and opened.</Note>
        <div className="server-tool-actions">
          <button
            type="button"
            className="button"
            onClick={() => openFileExternally(savedPath).catch(logFailure)}
          >
            Open
          </button>
          <button
            type="button"
            className="button"
            onClick={() => revealPath(savedPath).catch(logFailure)}
          >
            Show in folder
          </button>
          <button type="button" className="button" onClick={() => setSavedPath(null)}>
            Run again
          </button>
        </div>
      </div>
    );
  } else {
    body = (
      <div className="server-tool">
        <p className="server-tool-caption">Runs in the Parvelo cloud.</p>
        {(toolId === 'protect-pdf' || toolId === 'unlock-pdf') && (
          <LabelledField
            label={toolId === 'protect-pdf' ? 'Password' : 'Password (if the PDF has one)'}
          >
            <input
              type="password"
              className="dialog-input"
              autoComplete="off"
              value={password}
              disabled={busy}
              onChange={(event) => setPassword(event.target.value)}
            />
          </LabelledField>
        )}
        {!online && <Note kind="warn">{PANEL_OFFLINE}</Note>}
        {error && <Note kind="error">{error}</Note>}
        <BusyButton busy={busy} disabled={!online} onClick={() => void run()}>
          {busy ? busyLabel(stage) : runLabel(tool)}
        </BusyButton>
      </div>
    );
  }

  return (
    <RailPanel title={title} onClose={onClose}>
      {body}
    </RailPanel>
  );
}
