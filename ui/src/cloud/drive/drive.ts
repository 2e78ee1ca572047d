// The user's most recent cloud files: listed by the API server, fetched from the storage host
// through a signed link that needs no token.
import { apiRequest, jsonBody, sendRequest, serverMessage } from '../api';

export const LIST_FAILED = 'Could not load recent.';
export const LINK_FAILED = 'Could not get download link.';
export const OPEN_FAILED = 'Could not open this file from Drive. Try again.';
export const DRIVE_LIMIT = 24;
export const CARD_ROWS = 4;

export interface DriveFile {
  id: string;
  name: string;
  size: number;
  mimeType: string;
}

function asDriveFile(value: unknown): DriveFile | null {
  if (typeof value !== 'object' || value === null) return null;
  const entry = value as Record<string, unknown>;
  if (
    (typeof entry.id !== 'string' && typeof entry.id !== 'number') ||
    typeof entry.name !== 'string'
  ) {
    return null;
  }
  return {
    id: String(entry.id),
    name: entry.name,
    size: typeof entry.size === 'number' ? entry.size : 0,
    mimeType: typeof entry.mimeType === 'string' ? entry.mimeType : '',
  };
}

export async function listRecentDriveFiles(): Promise<DriveFile[]> {
  const response = await apiRequest('/storage/recent', { method: 'GET' });
  if (!response.ok) throw new Error(await serverMessage(response, LIST_FAILED));
  const { files } = await jsonBody(response);
  if (!Array.isArray(files)) return [];
  return files.map(asDriveFile).filter((file): file is DriveFile => file !== null);
}

/** The PDFs among the server's files, in its order, the first 24 of them. */
export function keepPdfs(files: readonly DriveFile[]): DriveFile[] {
  return files
    .filter((file) => file.mimeType === 'application/pdf' || /\.pdf$/i.test(file.name))
    .slice(0, DRIVE_LIMIT);
}

export async function getDownloadLink(id: string): Promise<string> {
  const response = await apiRequest(`/storage/files/${encodeURIComponent(id)}/download-url`, {
    method: 'GET',
  });
  if (!response.ok) throw new Error(await serverMessage(response, LINK_FAILED));
  const { url } = await jsonBody(response);
  if (typeof url !== 'string' || url === '') throw new Error(LINK_FAILED);
  return url;
}

/** The file's bytes from the storage host; the link carries its own signature, not our token. */
export async function downloadDriveFile(id: string): Promise<ArrayBuffer> {
  const url = await getDownloadLink(id);
  const response = await sendRequest(url, { method: 'GET' });
  if (!response.ok) throw new Error(`The storage host answered ${response.status}.`);
  return response.arrayBuffer();
}
