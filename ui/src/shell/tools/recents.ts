import { useEffect, useState } from 'react';
import { mergeClientSettings, readClientSettings, type ClientSettings } from '../../bridge';
import { findTool } from '../../tools/registry';

export const TOOL_RECENTS_LIMIT = 12;

/** The stored list as written, tolerating a file edited by hand or by an older build. */
export function toolRecentsOf(settings: ClientSettings): string[] {
  const stored = settings.toolRecents;
  if (!Array.isArray(stored)) return [];
  const ids: string[] = [];
  for (const id of stored) {
    if (typeof id === 'string' && !ids.includes(id)) ids.push(id);
  }
  return ids;
}

/** The list after using `id`: it moves to the front, once, and the oldest fall off the end. */
export function withRecentTool(recents: readonly string[], id: string): string[] {
  return [id, ...recents.filter((other) => other !== id)].slice(0, TOOL_RECENTS_LIMIT);
}

type Listener = (recents: readonly string[]) => void;
const listeners = new Set<Listener>();

// Recording is read, change, write: two picks in quick succession must not both start from the
// same stored list, or the first one is lost.
let recordTail: Promise<unknown> = Promise.resolve();

/**
 * Puts a used tool at the front of the stored recent tools. Never fails: a tool opens whether or
 * not the settings could be written. Resolves with the list as it now stands.
 */
export function recordToolUse(toolId: string): Promise<readonly string[]> {
  const id = findTool(toolId)?.id ?? toolId;
  const run = recordTail.then(async () => {
    const next = withRecentTool(toolRecentsOf(await readClientSettings()), id);
    try {
      await mergeClientSettings({ toolRecents: next });
    } catch (error) {
      console.warn('Could not remember the recent tool.', error);
    }
    for (const listener of [...listeners]) listener(next);
    return next;
  });
  recordTail = run.catch(() => undefined);
  return run;
}

export async function loadToolRecents(): Promise<string[]> {
  return toolRecentsOf(await readClientSettings());
}

/**
 * The recent tools, read once on mount and then following every recorded use; null until the
 * settings have been read, so nothing guesses at a list that is about to arrive.
 */
export function useToolRecents(): readonly string[] | null {
  const [recents, setRecents] = useState<readonly string[] | null>(null);
  useEffect(() => {
    let live = true;
    // A use recorded while the first read is in flight is newer than what that read returns.
    let updated = false;
    const listener: Listener = (next) => {
      updated = true;
      setRecents(next);
    };
    listeners.add(listener);
    loadToolRecents().then((stored) => {
      if (live && !updated) setRecents(stored);
    });
    return () => {
      live = false;
      listeners.delete(listener);
    };
  }, []);
  return recents;
}
