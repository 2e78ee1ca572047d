// The one place that knows how the page talks to the desktop host:
// - commands go through the "pv" script message handler and come back as a promise;
// - bulk bytes go through the ipc:// scheme so they never pass through JSON;
// - the host pushes events and close requests by evaluating window.__pvHost.*.

import { parseRejection } from './hostError';

export { HostError } from './hostError';

export const HOST_UNAVAILABLE = 'The desktop host is not available.';

const IPC_ORIGIN = 'ipc://localhost/';

/**
 * Turns whatever a call rejected with into an Error carrying the host's own sentence: the host's
 * refusal as a HostError with its kind, anything else (WebKit's own failures) as a plain Error.
 */
export function toError(reason: unknown): Error {
  let text = String(reason);
  if (typeof reason === 'string') {
    text = reason;
  } else if (typeof reason === 'object' && reason !== null && 'message' in reason) {
    const { message } = reason as { message: unknown };
    if (typeof message === 'string') text = message;
  }
  return parseRejection(text) ?? new Error(text);
}

export function invoke<T>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  const handler = window.webkit?.messageHandlers?.pv;
  if (!handler) return Promise.reject(new Error(HOST_UNAVAILABLE));
  let reply: Promise<unknown>;
  try {
    reply = Promise.resolve(handler.postMessage({ cmd, args }));
  } catch (reason) {
    return Promise.reject(toError(reason));
  }
  return reply.then(
    (result) => result as T,
    (reason: unknown) => {
      throw toError(reason);
    },
  );
}

async function ipcFetch(
  cmd: string,
  args: Record<string, unknown>,
  body: BodyInit | undefined,
): Promise<Response> {
  const url = `${IPC_ORIGIN}${cmd}?args=${encodeURIComponent(JSON.stringify(args))}`;
  const response = await fetch(url, { method: 'POST', body });
  if (!response.ok) {
    const text = (await response.text()).trim();
    throw parseRejection(text) ?? new Error(text || `The host could not complete “${cmd}”.`);
  }
  return response;
}

export async function invokeBytes(
  cmd: string,
  args: Record<string, unknown> = {},
  body?: BodyInit,
): Promise<ArrayBuffer> {
  return (await ipcFetch(cmd, args, body)).arrayBuffer();
}

/**
 * A bytes command whose answer goes straight into a Blob (a page image on its way to an object
 * URL): the bytes never become a script buffer the page has to collect.
 */
export async function invokeBlob(
  cmd: string,
  args: Record<string, unknown> = {},
  body?: BodyInit,
): Promise<Blob> {
  return (await ipcFetch(cmd, args, body)).blob();
}

export async function invokeBytesJson<T>(
  cmd: string,
  args: Record<string, unknown> = {},
  body?: BodyInit,
): Promise<T> {
  return JSON.parse(await (await ipcFetch(cmd, args, body)).text()) as T;
}

/**
 * Keeps a failure the user has already been told about, or need not be, in the web view's
 * console. A throwing subscriber is reported here too, so it cannot keep the others (or the
 * close decision) from running.
 */
export function logFailure(error: unknown): void {
  console.error(error);
}

type AnyHandler = (payload: never) => void;
const listeners = new Map<string, Set<AnyHandler>>();

export function listen<T>(event: string, handler: (payload: T) => void): () => void {
  let set = listeners.get(event);
  if (!set) {
    set = new Set();
    listeners.set(event, set);
  }
  // Wrap so the same function can be subscribed twice and unsubscribed independently.
  const entry: AnyHandler = (payload) => handler(payload as T);
  set.add(entry);
  return () => {
    set.delete(entry);
  };
}

function emit(event: string, payload: unknown): void {
  const set = listeners.get(event);
  if (!set) return;
  for (const handler of [...set]) {
    try {
      (handler as (payload: unknown) => void)(payload);
    } catch (error) {
      logFailure(error);
    }
  }
}

export interface CloseRequestEvent {
  preventDefault(): void;
}

type CloseHandler = (event: CloseRequestEvent) => void;
const closeHandlers: { handler: CloseHandler }[] = [];

export function onCloseRequested(handler: CloseHandler): () => void {
  const entry = { handler };
  closeHandlers.push(entry);
  return () => {
    const index = closeHandlers.indexOf(entry);
    if (index >= 0) closeHandlers.splice(index, 1);
  };
}

function closeRequested(): boolean {
  let prevented = false;
  const event: CloseRequestEvent = {
    preventDefault() {
      prevented = true;
    },
  };
  for (const { handler } of [...closeHandlers]) {
    try {
      handler(event);
    } catch (error) {
      logFailure(error);
    }
  }
  if (!prevented) invoke<null>('window_destroy').catch(logFailure);
  return true;
}

type Settler = () => Promise<unknown>;
const settlers = new Set<Settler>();

/**
 * Registers work the page must finish before the window goes (a settings write in flight):
 * the host awaits settle() before it destroys the window, however the window is closed.
 */
export function onSettle(settler: Settler): () => void {
  settlers.add(settler);
  return () => {
    settlers.delete(settler);
  };
}

/** Resolves once every registered piece of work has finished, failed or not. */
async function settle(): Promise<void> {
  await Promise.allSettled([...settlers].map((settler) => settler()));
}

window.__pvHost = { emit, closeRequested, settle };
