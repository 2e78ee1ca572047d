import { invoke, listen } from './ipc';

export type ThemeName = 'light' | 'dark';

export function systemTheme(): Promise<ThemeName> {
  return invoke<ThemeName>('window_theme');
}

export function onSystemThemeChange(handler: (theme: ThemeName) => void): () => void {
  return listen<ThemeName>('theme-changed', handler);
}

/** The host's view of connectivity, or the browser's when the host cannot answer. */
export async function isOnline(): Promise<boolean> {
  try {
    return await invoke<boolean>('network_online');
  } catch {
    return navigator.onLine;
  }
}

/** Follows both the host's connectivity monitor and the engine's own online/offline events. */
export function onOnlineChange(handler: (online: boolean) => void): () => void {
  const stopHost = listen<boolean>('online-changed', handler);
  const wentOnline = () => handler(true);
  const wentOffline = () => handler(false);
  window.addEventListener('online', wentOnline);
  window.addEventListener('offline', wentOffline);
  return () => {
    stopHost();
    window.removeEventListener('online', wentOnline);
    window.removeEventListener('offline', wentOffline);
  };
}

export function appVersion(): Promise<string> {
  return invoke<string>('app_version');
}
