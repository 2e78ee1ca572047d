import { invoke, listen } from './ipc';

/** Opens a new loopback listener in the host for one browser sign-in; resolves with its port. */
export function startBrowserLoopback(): Promise<number> {
  return invoke<number>('start_auth_loopback');
}

/**
 * Calls the handler with the full address (query and fragment included) that the browser was
 * sent back to, for every listener that receives its callback. Returns the unsubscribe.
 */
export function onBrowserCallback(handler: (url: string) => void): () => void {
  return listen<string>('browser-auth-callback', handler);
}
