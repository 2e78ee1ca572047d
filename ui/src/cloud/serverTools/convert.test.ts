import { beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeServer, json, type FakeServer } from '../testServer';
import {
  CONVERSION_FAILED,
  MAX_POLLS,
  POLL_INTERVAL_MS,
  readJobStatus,
  runJob,
  startJob,
  STATUS_FAILED,
  STILL_RUNNING,
  uploadForConversion,
  type JobClient,
  type JobState,
  type Stage,
} from './convert';
import { pdfNameFor, resultName } from './resultName';
import { SignInRequiredError } from '../api';

vi.mock('../../bridge/tokenStore', async () => {
  const { memoryTokenStore } = await import('../testServer');
  return { tokenStore: memoryTokenStore() };
});

const file = new File([new Uint8Array([37, 80, 68, 70])], 'report.pdf', {
  type: 'application/pdf',
});

/** A job service whose statuses come from a list, on a clock that only moves when slept on. */
function scriptedJobs(statuses: (index: number) => { status: string; error?: string }) {
  const clock = { now: 0 };
  let polls = 0;
  const client = {
    startJob: vi.fn(async () => 'job-1'),
    readJobStatus: vi.fn(async () => statuses(polls++)),
    downloadJobResult: vi.fn(async () => new Blob(['result'])),
    sleep: vi.fn(async (ms: number) => {
      clock.now += ms;
    }),
  } satisfies JobClient;
  return { client, clock, polls: () => polls };
}

describe('runJob', () => {
  it('goes through uploading, queued and converting, and downloads once', async () => {
    const { client } = scriptedJobs((poll) => ({
      status: ['waiting', 'started', 'finished'][poll]!,
    }));
    const stages: Stage[] = [];
    const state: JobState = { jobId: null };
    const result = await runJob('pdf-to-text', file, state, (stage) => stages.push(stage), client);
    await expect(result.text()).resolves.toBe('result');
    expect(stages).toEqual(['uploading', 'queued', 'converting']);
    expect(client.downloadJobResult).toHaveBeenCalledTimes(1);
    expect(client.downloadJobResult).toHaveBeenCalledWith('job-1', 'pdf-to-text');
    expect(state.jobId).toBeNull();
  });

  it.each([
    [
      'its own error',
      { status: 'failed', error: 'The PDF has no pages.' },
      'The PDF has no pages.',
    ],
    ['the fallback', { status: 'failed' }, CONVERSION_FAILED],
  ])(
    'fails a job the server gave up on with %s and forgets it',
    async (_case, answer, sentence) => {
      const { client } = scriptedJobs(() => answer);
      const state: JobState = { jobId: null };
      await expect(runJob('ocr-pdf', file, state, () => {}, client)).rejects.toThrow(sentence);
      expect(state.jobId).toBeNull();
    },
  );

  it('stops after 800 polls, keeps the job and picks it up again without uploading', async () => {
    const { client, clock, polls } = scriptedJobs((poll) =>
      poll < MAX_POLLS + 1 ? { status: 'started' } : { status: 'finished' },
    );
    const state: JobState = { jobId: null };
    await expect(runJob('pdf-to-word', file, state, () => {}, client)).rejects.toThrow(
      STILL_RUNNING,
    );
    expect(polls()).toBe(MAX_POLLS);
    expect(clock.now).toBe(MAX_POLLS * POLL_INTERVAL_MS);
    expect(state.jobId).toBe('job-1');

    const stages: Stage[] = [];
    await runJob('pdf-to-word', file, state, (stage) => stages.push(stage), client);
    expect(client.startJob).toHaveBeenCalledTimes(1);
    expect(stages).toEqual(['queued', 'converting']);
    expect(client.downloadJobResult).toHaveBeenCalledWith('job-1', 'pdf-to-word');
  });
});

describe('conversion requests', () => {
  let server: FakeServer;
  beforeEach(() => {
    server = installFakeServer();
  });

  it('read a status refused with 401 as an unreadable status, not a sign-in', async () => {
    server.on('GET /convert/jobs/job-1', () => json(401, { message: 'Sign in.' }));
    await expect(readJobStatus('job-1')).rejects.toThrow(STATUS_FAILED);
  });

  it('raise SignInRequiredError when an upload is refused with 401', async () => {
    server.on('POST /convert/jobs/pdf-to-text', () => json(401, {}));
    await expect(startJob('pdf-to-text', file)).rejects.toBeInstanceOf(SignInRequiredError);
  });

  it.each([
    ['no job id', json(200, {}), 'Could not start the conversion.'],
    ['a refusal with a message', json(400, { message: 'Too big.' }), 'Too big.'],
    [
      'a refusal without one',
      new Response('oops', { status: 500 }),
      'Could not start the conversion.',
    ],
  ])('fail to start a job on %s', async (_case, answer, sentence) => {
    server.on('POST /convert/jobs/pdf-to-text', () => answer);
    await expect(startJob('pdf-to-text', file)).rejects.toThrow(sentence);
  });

  it('send the file as the multipart part "file" with its Idempotency-Key', async () => {
    server.on('POST /convert/office-to-pdf', () => new Response('%PDF-1.7'));
    const result = await uploadForConversion('/convert/office-to-pdf', file, 'key-1');
    await expect(result.text()).resolves.toBe('%PDF-1.7');
    const sent = server.sent[0]!;
    expect(sent.headers.get('Idempotency-Key')).toBe('key-1');
    const part = (sent.body as FormData).get('file') as File;
    expect([part.name, part.type]).toEqual(['report.pdf', 'application/pdf']);
  });
});

describe('result names', () => {
  it.each([
    ['report.pdf', 'docx', 'report.docx'],
    ['REPORT.PDF', 'txt', 'REPORT.txt'],
    ['notes.pdf.pdf', 'zip', 'notes.pdf.zip'],
    ['scan', 'pdf', 'scan.pdf'],
  ])('%s with %s proposes %s', (name, extension, expected) => {
    expect(resultName(name, extension)).toBe(expected);
  });

  it.each([
    ['report.docx', 'report.pdf'],
    ['budget.v2.xlsx', 'budget.v2.pdf'],
    ['slides', 'slides.pdf'],
  ])('%s becomes %s', (name, expected) => {
    expect(pdfNameFor(name)).toBe(expected);
  });
});
