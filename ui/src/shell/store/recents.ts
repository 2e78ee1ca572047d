// Recently opened files: the `recents` array of the client settings, newest first, keyed by path.
import { mergeClientSettings, readClientSettings, type ClientSettings } from '../../bridge';

export interface RecentFile {
  path: string;
  name: string;
  /** Bytes, when it was opened. */
  size: number;
  /** Milliseconds since the epoch, when it was last opened. */
  openedAt: number;
  starred?: boolean;
}

/** Readers list this many; trimming keeps at least this many. */
export const RECENTS_LIMIT = 12;

function isRecentFile(value: unknown): value is RecentFile {
  if (typeof value !== 'object' || value === null) return false;
  const entry = value as Record<string, unknown>;
  return (
    typeof entry.path === 'string' &&
    typeof entry.name === 'string' &&
    typeof entry.size === 'number' &&
    typeof entry.openedAt === 'number'
  );
}

/** The stored list, skipping entries a hand edit or an older build left malformed or repeated. */
export function recentsOf(settings: ClientSettings): RecentFile[] {
  const stored = settings.recents;
  if (!Array.isArray(stored)) return [];
  const seen = new Set<string>();
  return stored.filter((entry): entry is RecentFile => {
    if (!isRecentFile(entry) || seen.has(entry.path)) return false;
    seen.add(entry.path);
    return true;
  });
}

/**
 * A list of at most 12 stays as it is. A longer one is regrouped, starred entries first, each
 * group in its order, and cut to 12 or to the number of starred entries if that is larger.
 */
export function trimRecents(list: readonly RecentFile[]): RecentFile[] {
  if (list.length <= RECENTS_LIMIT) return [...list];
  const starred = list.filter((entry) => entry.starred === true);
  const unstarred = list.filter((entry) => entry.starred !== true);
  return [...starred, ...unstarred].slice(0, Math.max(RECENTS_LIMIT, starred.length));
}

/** `entry` at the front, replacing the entry of the same path and keeping its star, trimmed. */
export function withRecentFile(list: readonly RecentFile[], entry: RecentFile): RecentFile[] {
  const earlier = list.find((other) => other.path === entry.path);
  const added: RecentFile = earlier?.starred ? { ...entry, starred: true } : { ...entry };
  return trimRecents([added, ...list.filter((other) => other.path !== entry.path)]);
}

// Each change reads the list and writes it back whole; queued so that two changes in flight do
// not both start from the same list. The merge itself keeps the other settings keys.
let tail: Promise<unknown> = Promise.resolve();

function changeRecents(change: (list: RecentFile[]) => RecentFile[]): Promise<RecentFile[]> {
  const run = tail.then(async () => {
    const next = change(recentsOf(await readClientSettings()));
    await mergeClientSettings({ recents: next });
    return next;
  });
  tail = run.catch(() => undefined);
  return run;
}

/** The list as readers show it: its first 12 entries. */
export async function listRecentFiles(): Promise<RecentFile[]> {
  return recentsOf(await readClientSettings()).slice(0, RECENTS_LIMIT);
}

/** Records an opening; resolves with the whole new list. */
export function addRecentFile(entry: RecentFile): Promise<RecentFile[]> {
  return changeRecents((list) => withRecentFile(list, entry));
}

/** Flips the star of `path`; resolves with the whole new list. */
export function toggleRecentStar(path: string): Promise<RecentFile[]> {
  return changeRecents((list) =>
    list.map((entry) => (entry.path === path ? { ...entry, starred: !entry.starred } : entry)),
  );
}

/** Keeps only the starred entries and resolves with them. */
export function clearRecentFiles(): Promise<RecentFile[]> {
  return changeRecents((list) => list.filter((entry) => entry.starred === true));
}
