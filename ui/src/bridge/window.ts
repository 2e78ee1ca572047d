import { invoke, listen, logFailure, onCloseRequested, type CloseRequestEvent } from './ipc';

export { onCloseRequested, type CloseRequestEvent };

export async function minimizeWindow(): Promise<void> {
  await invoke<null>('window_minimize');
}

export async function toggleMaximizeWindow(): Promise<void> {
  await invoke<null>('window_toggle_maximize');
}

export function isWindowMaximized(): Promise<boolean> {
  return invoke<boolean>('window_is_maximized');
}

/** Hands the pointer to the window manager; call from a primary-button mousedown. */
export async function startWindowDrag(): Promise<void> {
  await invoke<null>('window_start_dragging');
}

/** Asks to close: it comes back through onCloseRequested, where the page may still refuse. */
export async function requestWindowClose(): Promise<void> {
  await invoke<null>('window_close');
}

/** Closes for good, skipping the close request. */
export async function destroyWindow(): Promise<void> {
  await invoke<null>('window_destroy');
}

export async function setWebviewZoom(factor: number): Promise<void> {
  await invoke<null>('webview_set_zoom', { factor });
}

/**
 * Files handed to the running app (e.g. opened again from the file manager). The host holds
 * them until they are taken, so one that arrived before this subscription is delivered too.
 */
export function onOpenFile(handler: (path: string) => void): () => void {
  let subscribed = true;
  const takeWaiting = () => {
    invoke<string[]>('launch_files_take')
      .then((paths) => {
        if (subscribed) paths.forEach((path) => handler(path));
      })
      .catch(logFailure);
  };
  const stop = listen<null>('open-file', takeWaiting);
  takeWaiting();
  return () => {
    subscribed = false;
    stop();
  };
}

/** Files dropped onto the window; the host resolves them to paths. */
export function onFileDrop(handler: (paths: string[]) => void): () => void {
  return listen<{ paths: string[] }>('file-drop', (payload) => handler(payload.paths));
}
