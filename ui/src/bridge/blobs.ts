// PDF bytes stay in the host as immutable blobs; the page holds only handles to them, so large
// documents are not copied across the bridge unless a feature really needs the bytes.
import { toBufferSource, type Bytes } from './bytes';
import { askSavePath, PDF_FILTER } from './dialogs';
import { invoke, invokeBytes, invokeBytesJson } from './ipc';

export interface BlobHandle {
  readonly id: number;
  readonly size: number;
}

export function readPdfBlob(path: string): Promise<BlobHandle> {
  return invoke<BlobHandle>('blob_read_path', { path });
}

export function putBlob(bytes: Bytes): Promise<BlobHandle> {
  return invokeBytesJson<BlobHandle>('blob_put', {}, toBufferSource(bytes));
}

export function getBlobBytes(handle: BlobHandle): Promise<ArrayBuffer> {
  return invokeBytes('blob_get', { id: handle.id });
}

export async function writeBlobTo(handle: BlobHandle, path: string): Promise<void> {
  await invoke<null>('blob_write_path', { id: handle.id, path });
}

/** Save dialog for a PDF, then the host writes the blob itself; null when cancelled. */
export async function saveBlobHandleAs(
  handle: BlobHandle,
  proposedName: string,
): Promise<string | null> {
  const path = await askSavePath(proposedName, [PDF_FILTER]);
  if (path === null) return null;
  await writeBlobTo(handle, path);
  return path;
}

export async function releaseBlob(handle: BlobHandle): Promise<void> {
  await invoke<null>('blob_release', { id: handle.id });
}
