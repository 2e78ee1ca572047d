import { describe, expect, it } from 'vitest';
import { folderHint, formatOpened, formatSize } from './formats';

describe('formatSize', () => {
  it.each([
    [0, '0 B'],
    [512, '512 B'],
    [1023, '1023 B'],
    [1024, '1 KB'],
    [1536, '2 KB'],
    [1535, '1 KB'],
    [1_048_575, '1024 KB'],
    [1_048_576, '1.0 MB'],
    [1_572_864, '1.5 MB'],
    [10_485_760 + 104_858, '10.1 MB'],
  ])('%i bytes read "%s"', (bytes, text) => {
    expect(formatSize(bytes)).toBe(text);
  });
});

describe('folderHint', () => {
  it.each([
    ['/home/ann/docs/a.pdf', 'ann · docs'],
    ['/home/ann/a.pdf', 'home · ann'],
    ['/tmp/a.pdf', 'tmp'],
    ['/a.pdf', ''],
    ['a.pdf', ''],
    ['C:\\Users\\ann\\Reports\\q3.pdf', 'ann · Reports'],
    // A drive letter is a path part like any folder name.
    ['C:\\a.pdf', 'C:'],
    ['//server//share///x/y.pdf', 'share · x'],
    ['/mixed\\seps/in/path.pdf', 'seps · in'],
  ])('%s gives "%s"', (path, hint) => {
    expect(folderHint(path)).toBe(hint);
  });
});

describe('formatOpened', () => {
  const at = (y: number, m: number, d: number, h = 12, min = 0) =>
    new Date(y, m - 1, d, h, min).getTime();
  const now = at(2024, 3, 15, 14, 30);

  it.each([
    ['earlier the same day', at(2024, 3, 15, 9, 5), 'Today, 09:05'],
    ['just after midnight', at(2024, 3, 15, 0, 0), 'Today, 00:00'],
    ['later the same day', at(2024, 3, 15, 23, 59), 'Today, 23:59'],
    ['late the day before', at(2024, 3, 14, 23, 59), 'Yesterday'],
    ['early the day before', at(2024, 3, 14, 0, 0), 'Yesterday'],
  ])('%s reads "%s"', (_, openedAt, text) => {
    expect(formatOpened(openedAt, now)).toBe(text);
  });

  it.each([
    ['the first of a month', at(2024, 3, 1, 8), at(2024, 2, 29, 20)],
    ['New Year’s Day', at(2025, 1, 1, 8), at(2024, 12, 31, 20)],
  ])('counts the last day before %s as yesterday', (_, today, openedAt) => {
    expect(formatOpened(openedAt, today)).toBe('Yesterday');
  });

  it('gives an older day as its day number and short month name', () => {
    const openedAt = at(2024, 3, 3, 10);
    const month = new Intl.DateTimeFormat(undefined, { month: 'short' }).format(openedAt);
    const text = formatOpened(openedAt, now);
    expect(text).toContain(month);
    expect(text).toMatch(/(^|\D)3(\D|$)/);
    expect(text).not.toContain('2024');
    expect(text).not.toMatch(/Today|Yesterday/);
  });
});
