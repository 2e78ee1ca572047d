import { toBufferSource, type Bytes } from './bytes';
import { invoke, invokeBytes } from './ipc';

/** The last path segment; the whole path when it ends in a separator (e.g. "/tmp/"). */
export function baseName(path: string): string {
  const cut = Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\'));
  const tail = path.slice(cut + 1);
  return tail === '' ? path : tail;
}

const MEDIA_TYPES: Readonly<Record<string, string>> = {
  pdf: 'application/pdf',
  png: 'image/png',
  jpg: 'image/jpeg',
  jpeg: 'image/jpeg',
  webp: 'image/webp',
  docx: 'application/vnd.openxmlformats-officedocument.wordprocessingml.document',
  xlsx: 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet',
  pptx: 'application/vnd.openxmlformats-officedocument.presentationml.presentation',
};

export function mediaTypeFor(name: string): string {
  const dot = name.lastIndexOf('.');
  const ext = dot < 0 ? '' : name.slice(dot + 1).toLowerCase();
  return Object.hasOwn(MEDIA_TYPES, ext)
    ? (MEDIA_TYPES[ext] as string)
    : 'application/octet-stream';
}

export function asPdfFile(bytes: Bytes, name: string): File {
  return new File([toBufferSource(bytes)], name, { type: 'application/pdf' });
}

export async function readFileAt(path: string): Promise<File> {
  const bytes = await invokeBytes('read_file', { path });
  const name = baseName(path);
  return new File([bytes], name, { type: mediaTypeFor(name) });
}

export async function writeBytesTo(path: string, bytes: Bytes): Promise<void> {
  await invokeBytes('write_file', { path }, toBufferSource(bytes));
}

export async function revealPath(path: string): Promise<void> {
  await invoke<null>('reveal', { path });
}

export async function openFolderPath(path: string): Promise<void> {
  await invoke<null>('open_path', { path });
}

export async function openFileExternally(path: string): Promise<void> {
  await invoke<null>('open_file', { path });
}

export async function openExternalUrl(url: string): Promise<void> {
  await invoke<null>('open_url', { url });
}

export async function openDefaultAppsSettings(): Promise<void> {
  await invoke<null>('open_default_apps_settings');
}

/** The file the app was launched with, if any. */
export function getStartupFile(): Promise<string | null> {
  return invoke<string | null>('startup_file');
}

export function isMacPlatform(): boolean {
  return /Mac|iPhone|iPad/.test(navigator.userAgent);
}
