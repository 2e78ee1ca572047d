import type { BlobHandle } from '../../bridge/blobs';
import { invokeEngine } from '../../bridge/engine';
import { listen } from '../../bridge/ipc';

export type CompressionLevel = 'light' | 'strong';

interface ProgressEvent {
  taskId: string;
  done: number;
  total: number;
}

let taskCounter = 0;

// The host reports the progress of every task on one event, so each call tags its own.
function newTaskId(): string {
  if (typeof crypto !== 'undefined' && typeof crypto.randomUUID === 'function') {
    return crypto.randomUUID();
  }
  taskCounter += 1;
  return `compress-${Date.now().toString(36)}-${taskCounter}`;
}

/**
 * Every page turned into one JPEG picture of the same displayed size. `onProgress` hears how
 * many pages are done out of how many.
 */
export async function compressPages(
  pdf: BlobHandle,
  level: CompressionLevel,
  onProgress?: (done: number, total: number) => void,
): Promise<BlobHandle> {
  const taskId = newTaskId();
  const stop = listen<ProgressEvent>('pdf-progress', (event) => {
    if (event.taskId === taskId) onProgress?.(event.done, event.total);
  });
  try {
    return await invokeEngine<BlobHandle>('pdf_compress_pages', { id: pdf.id, level, taskId });
  } finally {
    stop();
  }
}
