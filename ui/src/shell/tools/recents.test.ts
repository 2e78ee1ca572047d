import { beforeEach, describe, expect, it, vi } from 'vitest';
import {
  loadToolRecents,
  recordToolUse,
  TOOL_RECENTS_LIMIT,
  toolRecentsOf,
  withRecentTool,
} from './recents';
import { TOOLS } from '../../tools/registry';
import { installFakeHost, type FakeHost } from './testHost';

describe('withRecentTool', () => {
  it('moves a tool already in the list to the front without a duplicate', () => {
    expect(withRecentTool(['merge-pdf', 'sign-pdf', 'crop-pdf', 'ocr-pdf'], 'crop-pdf')).toEqual([
      'crop-pdf',
      'merge-pdf',
      'sign-pdf',
      'ocr-pdf',
    ]);
  });

  it('keeps the 12 newest: a 13th distinct tool pushes out the oldest', () => {
    const twelve = TOOLS.slice(0, TOOL_RECENTS_LIMIT).map((tool) => tool.id);
    const thirteenth = TOOLS[TOOL_RECENTS_LIMIT]?.id ?? '';
    const next = withRecentTool(twelve, thirteenth);
    expect(TOOL_RECENTS_LIMIT).toBe(12);
    expect(next).toEqual([thirteenth, ...twelve.slice(0, 11)]);
    expect(withRecentTool(twelve, twelve[11] ?? '')).toEqual([twelve[11], ...twelve.slice(0, 11)]);
  });

  it('leaves the list it was given alone', () => {
    const list = ['merge-pdf', 'sign-pdf'];
    withRecentTool(list, 'sign-pdf');
    expect(list).toEqual(['merge-pdf', 'sign-pdf']);
  });
});

describe('toolRecentsOf', () => {
  it.each([
    [{}, []],
    [{ toolRecents: 'merge-pdf' }, []],
    [{ toolRecents: null }, []],
    [{ toolRecents: ['merge-pdf', 3, null, 'merge-pdf', 'gone'] }, ['merge-pdf', 'gone']],
  ])('reads %j as %j', (settings, expected) => {
    expect(toolRecentsOf(settings)).toEqual(expected);
  });
});

describe('recordToolUse', () => {
  let host: FakeHost;

  beforeEach(() => {
    host = installFakeHost();
    host.settings = { railOpen: false, toolRecents: ['merge-pdf', 'sign-pdf', 'crop-pdf'] };
  });

  it('writes the used tool first and keeps the other settings', async () => {
    await expect(recordToolUse('crop-pdf')).resolves.toEqual(['crop-pdf', 'merge-pdf', 'sign-pdf']);
    expect(host.settings).toEqual({
      railOpen: false,
      toolRecents: ['crop-pdf', 'merge-pdf', 'sign-pdf'],
    });
    await expect(loadToolRecents()).resolves.toEqual(['crop-pdf', 'merge-pdf', 'sign-pdf']);
  });

  it('keeps every one of several uses recorded back to back, newest first', async () => {
    await Promise.all([
      recordToolUse('ocr-pdf'),
      recordToolUse('edit-text'),
      recordToolUse('merge-pdf'),
    ]);
    expect(host.settings.toolRecents).toEqual([
      'merge-pdf',
      'edit-pdf',
      'ocr-pdf',
      'sign-pdf',
      'crop-pdf',
    ]);
  });

  it('ignores a failed write', async () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    host.failWrites = true;
    await expect(recordToolUse('ocr-pdf')).resolves.toEqual([
      'ocr-pdf',
      'merge-pdf',
      'sign-pdf',
      'crop-pdf',
    ]);
    host.failWrites = false;
    await recordToolUse('stamp-pdf');
    expect(host.settings.toolRecents).toEqual(['stamp-pdf', 'merge-pdf', 'sign-pdf', 'crop-pdf']);
  });
});
