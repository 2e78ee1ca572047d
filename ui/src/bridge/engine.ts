// Engine commands fail with a kind and a cause, {kind, message}, so the page can act on what went
// wrong (ask for a password, offer a retry, ignore a cancellation) without reading the host's
// low-level wording.
import { invoke, invokeBlob, listen } from './ipc';

export const ENGINE_ERROR_KINDS = [
  'parse',
  'encrypted',
  'password-needed',
  'password-wrong',
  'timeout',
  'cancelled',
  'invalid-argument',
  'unsupported',
  'internal',
] as const;

export type EngineErrorKind = (typeof ENGINE_ERROR_KINDS)[number];

const KINDS: ReadonlySet<string> = new Set(ENGINE_ERROR_KINDS);

function isEngineErrorKind(kind: unknown): kind is EngineErrorKind {
  return typeof kind === 'string' && KINDS.has(kind);
}

export class EngineError extends Error {
  readonly kind: EngineErrorKind;

  constructor(kind: EngineErrorKind, message: string, options?: ErrorOptions) {
    super(message, options);
    this.name = 'EngineError';
    this.kind = kind;
  }
}

/**
 * The EngineError a refusal of an engine kind stands for (the host's HostError, read by its
 * fields); anything else is returned untouched.
 */
export function toEngineError(reason: unknown): unknown {
  if (!(reason instanceof Error) || reason instanceof EngineError) return reason;
  const { kind } = reason as { kind?: unknown };
  if (!isEngineErrorKind(kind)) return reason;
  return new EngineError(kind, reason.message, { cause: reason });
}

export async function invokeEngine<T>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  try {
    return await invoke<T>(cmd, args);
  } catch (reason) {
    throw toEngineError(reason);
  }
}

export async function invokeEngineBlob(
  cmd: string,
  args: Record<string, unknown> = {},
): Promise<Blob> {
  try {
    return await invokeBlob(cmd, args);
  } catch (reason) {
    throw toEngineError(reason);
  }
}

interface ProgressEvent {
  taskId: string;
  done: number;
  total: number;
}

let taskCounter = 0;

// The host reports the progress of every long task on one event, so each call tags its own.
function newTaskId(): string {
  if (typeof crypto !== 'undefined' && typeof crypto.randomUUID === 'function') {
    return crypto.randomUUID();
  }
  taskCounter += 1;
  return `task-${Date.now().toString(36)}-${taskCounter}`;
}

/**
 * An engine command that reports page progress ("pdf-progress" events): `onProgress` hears
 * (pages done, page count) for this call only, until it settles.
 */
export async function invokeEngineWithProgress<T>(
  cmd: string,
  args: Record<string, unknown>,
  onProgress?: (done: number, total: number) => void,
): Promise<T> {
  const taskId = newTaskId();
  const stop = listen<ProgressEvent>('pdf-progress', (event) => {
    if (event.taskId === taskId) onProgress?.(event.done, event.total);
  });
  try {
    return await invokeEngine<T>(cmd, { ...args, taskId });
  } finally {
    stop();
  }
}
