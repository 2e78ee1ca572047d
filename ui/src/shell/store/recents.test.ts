import { beforeEach, describe, expect, it, vi } from 'vitest';
import { mergeClientSettings, readClientSettings, type ClientSettings } from '../../bridge';
import {
  addRecentFile,
  clearRecentFiles,
  listRecentFiles,
  recentsOf,
  toggleRecentStar,
  trimRecents,
  withRecentFile,
  type RecentFile,
} from './recents';

vi.mock('../../bridge', () => ({ readClientSettings: vi.fn(), mergeClientSettings: vi.fn() }));

const entry = (n: number, starred = false): RecentFile => ({
  path: `/docs/f${n}.pdf`,
  name: `f${n}.pdf`,
  size: 100 * n,
  openedAt: 1000 + n,
  ...(starred ? { starred: true } : {}),
});
const paths = (list: readonly RecentFile[]) => list.map((e) => e.path.slice(6));

describe('trimRecents', () => {
  it('leaves 12 entries or fewer unchanged, starred or not', () => {
    const list = [entry(1), entry(2, true), entry(3)];
    expect(trimRecents(list)).toEqual(list);
    const twelve = Array.from({ length: 12 }, (_, i) => entry(i, i % 2 === 0));
    expect(trimRecents(twelve)).toEqual(twelve);
  });

  it('drops the oldest unstarred entries of a longer list, starred ones first', () => {
    const list = Array.from({ length: 14 }, (_, i) => entry(i, i === 12));
    expect(paths(trimRecents(list))).toEqual([
      'f12.pdf',
      ...Array.from({ length: 11 }, (_, i) => `f${i}.pdf`),
    ]);
  });

  it('never drops a starred entry: 13 starred of 14 are all kept, first', () => {
    const list = Array.from({ length: 14 }, (_, i) => entry(i, i !== 5));
    const trimmed = trimRecents(list);
    // Cut to the larger of 12 and the starred count: all 13 starred, in their order.
    expect(paths(trimmed)).toEqual(paths(list.filter((e) => e.starred)));
  });

  it('keeps unstarred entries after the starred ones while there is room for them', () => {
    const list = Array.from({ length: 14 }, (_, i) => entry(i, i >= 4 && i < 14 - 1));
    const trimmed = trimRecents(list);
    expect(trimmed).toHaveLength(12);
    expect(paths(trimmed)).toEqual([
      ...Array.from({ length: 9 }, (_, i) => `f${i + 4}.pdf`),
      'f0.pdf',
      'f1.pdf',
      'f2.pdf',
    ]);
  });

  it('cuts to the number of starred entries when there are more than 12', () => {
    const list = [entry(0), ...Array.from({ length: 14 }, (_, i) => entry(i + 1, true))];
    const trimmed = trimRecents(list);
    expect(trimmed).toHaveLength(14);
    expect(trimmed.every((e) => e.starred)).toBe(true);
  });
});

describe('withRecentFile', () => {
  it('puts the entry first, replaces the old one of that path and keeps its star', () => {
    const list = [entry(1), entry(2, true), entry(3)];
    const reopened = { ...entry(2), size: 7, openedAt: 5000 };
    expect(withRecentFile(list, reopened)).toEqual([
      { ...reopened, starred: true },
      entry(1),
      entry(3),
    ]);
  });

  it('trims after adding', () => {
    const list = Array.from({ length: 12 }, (_, i) => entry(i));
    const next = withRecentFile(list, entry(50));
    expect(next).toHaveLength(12);
    expect(paths(next)[0]).toBe('f50.pdf');
    expect(paths(next)).not.toContain('f11.pdf');
  });
});

describe('recentsOf', () => {
  it('skips malformed and repeated entries', () => {
    const settings: ClientSettings = {
      recents: [
        entry(1),
        { path: '/x.pdf' },
        'junk',
        null,
        { ...entry(1), name: 'again' },
        entry(2),
      ],
    };
    expect(recentsOf(settings)).toEqual([entry(1), entry(2)]);
    expect(recentsOf({ recents: 'nope' })).toEqual([]);
    expect(recentsOf({})).toEqual([]);
  });
});

describe('stored list', () => {
  let stored: ClientSettings;
  const settle = async () => {
    for (let i = 0; i < 3; i++) await Promise.resolve();
  };

  beforeEach(() => {
    stored = { theme: 'dark' };
    vi.mocked(readClientSettings).mockImplementation(async () => {
      await settle();
      return structuredClone(stored);
    });
    vi.mocked(mergeClientSettings).mockImplementation(async (partial) => {
      await settle();
      stored = { ...stored, ...structuredClone(partial) };
      return stored;
    });
  });

  it('keeps both of two entries recorded at once, and the other settings', async () => {
    await Promise.all([addRecentFile(entry(1)), addRecentFile(entry(2))]);
    expect(stored).toEqual({ theme: 'dark', recents: [entry(2), entry(1)] });
  });

  it('lists only the first 12', async () => {
    stored.recents = Array.from({ length: 14 }, (_, i) => entry(i, true));
    await expect(listRecentFiles()).resolves.toHaveLength(12);
  });

  it('toggles a star and returns the whole list; clearing keeps the starred ones', async () => {
    stored.recents = [entry(1), entry(2)];
    await expect(toggleRecentStar('/docs/f2.pdf')).resolves.toEqual([
      entry(1),
      { ...entry(2), starred: true },
    ]);
    await expect(clearRecentFiles()).resolves.toEqual([{ ...entry(2), starred: true }]);
    await expect(toggleRecentStar('/docs/f2.pdf')).resolves.toEqual([
      { ...entry(2), starred: false },
    ]);
  });

  it('reports a failed write without blocking the next change', async () => {
    vi.mocked(mergeClientSettings).mockRejectedValueOnce(new Error('Could not save settings.'));
    await expect(addRecentFile(entry(1))).rejects.toThrow('Could not save settings.');
    await expect(addRecentFile(entry(2))).resolves.toEqual([entry(2)]);
  });
});
