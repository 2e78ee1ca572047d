import { useEffect, useReducer } from 'react';
import { previewQueue, type PreviewQueue, type PreviewResult } from './previewQueue';

/**
 * Queues the listed paths that have no preview yet, top to bottom, and re-renders as previews
 * arrive. Gives the lookup for a path: a data: URL, null after a failure, undefined while waiting.
 */
export function useFilePreviews(
  paths: readonly string[],
  queue: PreviewQueue = previewQueue,
): (path: string) => PreviewResult | undefined {
  const [, refresh] = useReducer((n: number) => n + 1, 0);
  useEffect(() => queue.subscribe(refresh), [queue]);

  // Only the set of paths matters, not the identity of the array holding them.
  const key = JSON.stringify(paths);
  useEffect(() => {
    for (const path of JSON.parse(key) as string[]) {
      if (queue.peek(path) === undefined) void queue.request(path);
    }
  }, [key, queue]);

  return (path) => queue.peek(path);
}
