// Test support for the page tools: a stand-in desktop host behind the real bridge, and open
// documents as the store would hand them over. Commands nobody answers fail loudly.
import { cleanup } from '@testing-library/react';
import { afterEach, beforeEach, vi } from 'vitest';
import type { PageMetrics } from '../../shell/rendering';
import { useDocument, type DocumentContextValue, type DocumentRecord } from '../../shell/store';

type Answer = (args: Record<string, unknown>) => unknown;

export interface TestHost {
  /** Sets how the host answers a command from now on. */
  answer(cmd: string, reply: Answer): void;
  /** Arguments of every call of one command, in order. */
  calls(cmd: string): Record<string, unknown>[];
  /** Every command name sent, in order. */
  sequence(): string[];
  /** A host event, as the host would push it. */
  emit(event: string, payload: unknown): void;
}

export function installTestHost(answers: Record<string, Answer> = {}): TestHost {
  const table = new Map(Object.entries(answers));
  const post = vi.fn(async ({ cmd, args }: PvHostMessage): Promise<unknown> => {
    const reply = table.get(cmd);
    if (!reply) throw new Error(`unexpected command ${cmd}`);
    return reply(args);
  });
  vi.stubGlobal('webkit', { messageHandlers: { pv: { postMessage: post } } });
  return {
    answer: (cmd, reply) => void table.set(cmd, reply),
    calls: (cmd) =>
      post.mock.calls.filter(([message]) => message.cmd === cmd).map(([message]) => message.args),
    sequence: () => post.mock.calls.map(([message]) => message.cmd),
    emit: (event, payload) => window.__pvHost?.emit(event, payload),
  };
}

/** A promise settled when the test says so. */
export function deferred<T>(): {
  promise: Promise<T>;
  resolve: (value: T) => void;
  reject: (reason: unknown) => void;
} {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

const LETTER: PageMetrics = { wPx: 800, hPx: 1035, wPt: 612, hPt: 792 };

/** An open document of `pages` pages whose renderer answers "blob:p{index}@{width}". */
export function testDocument(
  options: { pages?: number | PageMetrics[]; name?: string; blobId?: number; id?: string } = {},
): DocumentRecord & { renderer: { render: ReturnType<typeof vi.fn> } } {
  const { pages = 3, name = 'Report.pdf', blobId = 7, id = 'doc-1' } = options;
  const meta = typeof pages === 'number' ? Array.from({ length: pages }, () => LETTER) : pages;
  const render = vi.fn(
    async (pageIndex: number, width = 800) => `blob:p${pageIndex}@${Math.round(width)}`,
  );
  return {
    id,
    name,
    bytes: { id: blobId, size: 4096 },
    renderer: { meta, render, destroy: vi.fn(async () => {}) },
    rev: 1,
    past: [],
    future: [],
    dirty: false,
    encrypted: false,
    isXfa: false,
    restricted: false,
  };
}

/**
 * The store a docked tool sees, for a test that mocks '../../shell/store': `replace` recorded and
 * the open document active. The errors tools log on purpose are kept off the console.
 */
export function stubDocumentStore(): ReturnType<typeof vi.fn> {
  const replace = vi.fn(async () => {});
  vi.mocked(useDocument).mockReturnValue({
    replace,
    activeId: 'doc-1',
  } as unknown as DocumentContextValue);
  vi.spyOn(console, 'error').mockImplementation(() => {});
  return replace;
}

/**
 * The set-up most tool tests share, registered for every test of the calling file: a fresh test
 * host answering `answers`, the stubbed document store, and a clean page afterwards. The object
 * returned holds the current test's host and the store's `replace`.
 */
export function setUpToolTests(answers: Record<string, Answer> = {}): {
  readonly host: TestHost;
  readonly replace: ReturnType<typeof vi.fn>;
} {
  const env = {} as { host: TestHost; replace: ReturnType<typeof vi.fn> };
  beforeEach(() => {
    env.host = installTestHost(answers);
    env.replace = stubDocumentStore();
  });
  afterEach(cleanup);
  return env;
}
