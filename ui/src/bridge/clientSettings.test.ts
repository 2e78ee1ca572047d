import { beforeEach, describe, expect, it, vi } from 'vitest';
import { invoke } from './ipc';
import { mergeClientSettings, readClientSettings } from './clientSettings';

vi.mock('./ipc', async (importOriginal) => ({
  ...(await importOriginal<typeof import('./ipc')>()),
  invoke: vi.fn(),
}));

// Resolves a few microtasks later, so overlapping read-modify-write cycles would interleave.
const later = async <T>(value: T): Promise<T> => {
  for (let i = 0; i < 3; i++) await Promise.resolve();
  return value;
};

describe('readClientSettings', () => {
  it.each([
    ['invalid JSON', () => later('{"zoom": ')],
    ['a JSON array', () => later('[1, 2]')],
    ['a JSON string', () => later('"dark"')],
    ['JSON null', () => later('null')],
    ['a failing call', () => Promise.reject(new Error('The settings file could not be read.'))],
  ])('gives defaults for %s', async (_, reply) => {
    vi.mocked(invoke).mockImplementation(reply);
    await expect(readClientSettings()).resolves.toEqual({});
  });

  it('gives the stored object', async () => {
    vi.mocked(invoke).mockResolvedValue('{"zoom":1.25,"recent":["/a.pdf"]}');
    await expect(readClientSettings()).resolves.toEqual({ zoom: 1.25, recent: ['/a.pdf'] });
  });
});

describe('mergeClientSettings', () => {
  let stored: string;
  let failNextWrite: boolean;

  beforeEach(() => {
    stored = '{"theme":"light"}';
    failNextWrite = false;
    vi.mocked(invoke).mockImplementation(async (cmd, args) => {
      if (cmd === 'config_get') return later(stored);
      if (cmd === 'config_set') {
        await later(null);
        if (failNextWrite) {
          failNextWrite = false;
          throw new Error('The settings file could not be saved.');
        }
        stored = (args as { data: string }).data;
        return null;
      }
      throw new Error(`unexpected command ${cmd}`);
    });
  });

  it('keeps both of two merges issued back to back', async () => {
    await Promise.all([mergeClientSettings({ zoom: 2 }), mergeClientSettings({ sidebar: false })]);
    expect(JSON.parse(stored)).toEqual({ theme: 'light', zoom: 2, sidebar: false });
    expect(stored).toBe(JSON.stringify(JSON.parse(stored)));
  });

  it('reports a failed merge to its caller without blocking the next one', async () => {
    failNextWrite = true;
    const first = mergeClientSettings({ zoom: 2 });
    const second = mergeClientSettings({ sidebar: false });
    await expect(first).rejects.toThrow('The settings file could not be saved.');
    await expect(second).resolves.toEqual({ theme: 'light', sidebar: false });
    expect(JSON.parse(stored)).toEqual({ theme: 'light', sidebar: false });
  });

  // The host awaits settle() before the window goes: a flag changed right before quitting must
  // be on disk by then, not still between its read and its write.
  it('lets the window settle only once every merge issued has been written', async () => {
    let settled = false;
    mergeClientSettings({ railOpen: false });
    mergeClientSettings({ thumbsOpen: false });
    const settling = window.__pvHost?.settle().then(() => {
      settled = true;
    });
    expect(settling).toBeDefined();
    await later(null);
    expect(settled).toBe(false);
    await settling;
    expect(JSON.parse(stored)).toEqual({ theme: 'light', railOpen: false, thumbsOpen: false });
  });

  it('settles after a failed write too', async () => {
    failNextWrite = true;
    mergeClientSettings({ zoom: 2 }).catch(() => {});
    await expect(window.__pvHost?.settle()).resolves.toBeUndefined();
  });
});
