// The API server's conversions: one request for the sync tools, a job to start, poll and collect
// for the queued ones.
import { apiRequest, failureOf, jsonBody, uploadForm } from '../api';

export const PROCESS_FAILED = 'We could not process this file. Please try again.';
export const START_FAILED = 'Could not start the conversion.';
export const STATUS_FAILED = 'Could not read the conversion status.';
export const DOWNLOAD_FAILED = 'Could not download the result.';
export const CONVERSION_FAILED = 'Conversion failed. Please try again.';
export const STILL_RUNNING =
  'This is taking a while and may still be finishing. Give it a moment, then run it again to pick up where it left off.';

export const POLL_INTERVAL_MS = 800;
export const MAX_POLLS = 800;

export type Stage = 'uploading' | 'queued' | 'converting';

export const STAGE_LABELS: Readonly<Record<Stage, string>> = {
  uploading: 'Uploading…',
  queued: 'Queued…',
  converting: 'Converting…',
};

/** The run button's label while busy: the stage's, or "Working…" for a sync tool. */
export function busyLabel(stage: Stage | null): string {
  return stage ? STAGE_LABELS[stage] : 'Working…';
}

async function resultOf(response: Response, fallback: string): Promise<Blob> {
  if (!response.ok) throw await failureOf(response, fallback);
  return response.blob();
}

/** A sync conversion that may be retried safely under the same key. */
export async function uploadForConversion(endpoint: string, file: File, key: string) {
  const response = await apiRequest(endpoint, {
    method: 'POST',
    headers: { 'Idempotency-Key': key },
    body: uploadForm(file),
  });
  return resultOf(response, PROCESS_FAILED);
}

/** A sync conversion with text parts beside the file (protect and unlock: "password"). */
export async function uploadWithFields(
  endpoint: string,
  file: File,
  fields: Readonly<Record<string, string>>,
) {
  const response = await apiRequest(endpoint, { method: 'POST', body: uploadForm(file, fields) });
  return resultOf(response, PROCESS_FAILED);
}

export async function startJob(job: string, file: File): Promise<string> {
  const response = await apiRequest(`/convert/jobs/${job}`, {
    method: 'POST',
    body: uploadForm(file),
  });
  if (!response.ok) throw await failureOf(response, START_FAILED);
  const { jobId } = await jsonBody(response);
  if (typeof jobId !== 'string' || jobId === '') throw new Error(START_FAILED);
  return jobId;
}

export interface JobStatus {
  status: string;
  error?: string;
}

/** A refused status request never opens the sign-in dialog: the job may simply be gone. */
export async function readJobStatus(jobId: string): Promise<JobStatus> {
  const response = await apiRequest(`/convert/jobs/${encodeURIComponent(jobId)}`, {
    method: 'GET',
  });
  if (!response.ok) throw new Error(STATUS_FAILED);
  const body = await jsonBody(response);
  return {
    status: typeof body.status === 'string' ? body.status : '',
    error: typeof body.error === 'string' && body.error !== '' ? body.error : undefined,
  };
}

export async function downloadJobResult(jobId: string, job: string): Promise<Blob> {
  const response = await apiRequest(
    `/convert/jobs/${encodeURIComponent(jobId)}/result?tool=${encodeURIComponent(job)}`,
    { method: 'GET' },
  );
  return resultOf(response, DOWNLOAD_FAILED);
}

/** The started job a run that timed out picks up again. */
export interface JobState {
  jobId: string | null;
}

export interface JobClient {
  startJob: typeof startJob;
  readJobStatus: typeof readJobStatus;
  downloadJobResult: typeof downloadJobResult;
  /** Waits between status requests. */
  sleep(ms: number): Promise<void>;
}

const API_JOBS: JobClient = {
  startJob,
  readJobStatus,
  downloadJobResult,
  sleep: (ms) => new Promise((resolve) => setTimeout(resolve, ms)),
};

/**
 * Runs a queued tool to its result. A job that outlasts the polls stays in `state`, so running
 * again polls it instead of uploading anew.
 */
export async function runJob(
  job: string,
  file: File,
  state: JobState,
  onStage: (stage: Stage) => void,
  client: JobClient = API_JOBS,
): Promise<Blob> {
  if (state.jobId === null) {
    onStage('uploading');
    state.jobId = await client.startJob(job, file);
  }
  const jobId = state.jobId;
  onStage('queued');
  let converting = false;
  for (let poll = 0; poll < MAX_POLLS; poll += 1) {
    await client.sleep(POLL_INTERVAL_MS);
    const { status, error } = await client.readJobStatus(jobId);
    if (status === 'started') {
      if (!converting) onStage('converting');
      converting = true;
    } else if (status === 'finished') {
      const result = await client.downloadJobResult(jobId, job);
      state.jobId = null;
      return result;
    } else if (status === 'failed') {
      state.jobId = null;
      throw new Error(error ?? CONVERSION_FAILED);
    }
  }
  throw new Error(STILL_RUNNING);
}
