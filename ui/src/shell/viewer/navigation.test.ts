import { describe, expect, it } from 'vitest';
import type { OutlineEntry, PageLabelRange, PageLink } from '../rendering';
import {
  buildOutlineTree,
  currentOutlineEntry,
  formatPageLabel,
  linkTarget,
  outlineAncestors,
  pageFromInput,
  type OutlineNode,
} from './navigation';

const rect = { nx: 0, ny: 0, nw: 0.1, nh: 0.1 };
const link = (targetPage: number, uri = '', targetY?: number): PageLink => ({
  rect,
  targetPage,
  uri,
  ...(targetY === undefined ? {} : { targetY }),
});

describe('linkTarget', () => {
  it.each([
    {
      name: 'an internal link',
      link: link(4, '', 0.25),
      target: { kind: 'page', page: 4, y: 0.25 },
    },
    { name: 'one without a height', link: link(0), target: { kind: 'page', page: 0, y: null } },
    { name: 'one past the last page', link: link(10), target: null },
    { name: 'one that leads nowhere', link: link(-1), target: null },
    {
      name: 'a web address',
      link: link(-1, 'https://example.org/a?b=c'),
      target: { kind: 'external', url: 'https://example.org/a?b=c' },
    },
    {
      name: 'a mail address, scheme in capitals',
      link: link(-1, 'MAILTO:someone@example.org'),
      target: { kind: 'external', url: 'MAILTO:someone@example.org' },
    },
    { name: 'a local file', link: link(-1, 'file:///etc/passwd'), target: null },
    { name: 'a script', link: link(-1, 'javascript:alert(1)'), target: null },
    { name: 'a relative address', link: link(-1, 'other.pdf'), target: null },
  ])('resolves $name', ({ link: given, target }) => {
    expect(linkTarget(given, 10)).toEqual(target);
  });
});

const entry = (title: string, depth: number, page: number): OutlineEntry => ({
  title,
  depth,
  page,
  uri: '',
  open: false,
});

/** The tree as titles with their children, for comparing shapes. */
const shape = (nodes: OutlineNode[]): unknown[] =>
  nodes.map((node) =>
    node.children.length ? [node.entry.title, shape(node.children)] : node.entry.title,
  );

describe('buildOutlineTree', () => {
  it.each([
    { name: 'a flat list', depths: [0, 0, 0], tree: ['e0', 'e1', 'e2'] },
    {
      name: 'nested chapters',
      depths: [0, 1, 1, 2, 0, 1],
      tree: [
        ['e0', ['e1', ['e2', ['e3']]]],
        ['e4', ['e5']],
      ],
    },
    {
      name: 'a jump of two levels under its predecessor',
      depths: [0, 2, 1],
      tree: [['e0', ['e1', 'e2']]],
    },
    { name: 'a first entry below the top', depths: [1, 0], tree: ['e0', 'e1'] },
    { name: 'no entries', depths: [], tree: [] },
  ])('builds $name', ({ depths, tree }) => {
    const entries = depths.map((depth, i) => entry(`e${i}`, depth, i));
    expect(shape(buildOutlineTree(entries))).toEqual(tree);
  });

  it('keeps each entry’s document-order index', () => {
    const tree = buildOutlineTree([entry('a', 0, 0), entry('b', 1, 1), entry('c', 0, 2)]);
    expect(tree.map((node) => node.index)).toEqual([0, 2]);
    expect(tree[0]?.children[0]?.index).toBe(1);
  });
});

describe('currentOutlineEntry', () => {
  // Chapter 1 on page 0, its sections on 2 and 5, chapter 2 on 5 too, an entry leading nowhere.
  const entries = [
    entry('Chapter 1', 0, 0),
    entry('1.1', 1, 2),
    entry('1.2', 1, 5),
    entry('Chapter 2', 0, 5),
    entry('Web', 0, -1),
  ];
  it.each([
    { page: 0, current: 0 },
    { page: 1, current: 0 },
    { page: 3, current: 1 },
    { page: 5, current: 3 },
    { page: 40, current: 3 },
  ])('marks entry $current on page $page', ({ page, current }) => {
    expect(currentOutlineEntry(entries, page)).toBe(current);
  });

  it('marks none before the first entry’s page', () => {
    expect(currentOutlineEntry([entry('Late', 0, 3)], 1)).toBe(-1);
  });

  it('names the entries that must be open to show one', () => {
    expect(outlineAncestors(entries, 2)).toEqual([0]);
    expect(outlineAncestors([entry('a', 0, 0), entry('b', 1, 0), entry('c', 2, 0)], 2)).toEqual([
      1, 0,
    ]);
    expect(outlineAncestors(entries, 3)).toEqual([]);
  });
});

describe('formatPageLabel', () => {
  const front: PageLabelRange[] = [
    { startPage: 0, style: 'r', prefix: '', firstNumber: 1 },
    { startPage: 4, style: 'D', prefix: '', firstNumber: 1 },
    { startPage: 10, style: 'D', prefix: 'A-', firstNumber: 3 },
    { startPage: 12, style: 'A', prefix: '', firstNumber: 26 },
    { startPage: 15, style: '', prefix: 'Cover', firstNumber: 1 },
    { startPage: 16, style: 'R', prefix: '', firstNumber: 1994 },
  ];
  it.each([
    { page: 0, label: 'i' },
    { page: 3, label: 'iv' },
    { page: 4, label: '1' },
    { page: 9, label: '6' },
    { page: 10, label: 'A-3' },
    { page: 11, label: 'A-4' },
    { page: 12, label: 'Z' },
    { page: 13, label: 'AA' },
    { page: 14, label: 'BB' },
    { page: 15, label: 'Cover' },
    { page: 16, label: 'MCMXCIV' },
  ])('labels page $page as "$label"', ({ page, label }) => {
    expect(formatPageLabel(front, page)).toBe(label);
  });

  it('gives none without labels or before the first range', () => {
    expect(formatPageLabel([], 0)).toBeNull();
    expect(
      formatPageLabel([{ startPage: 2, style: 'D', prefix: '', firstNumber: 1 }], 1),
    ).toBeNull();
  });
});

describe('pageFromInput', () => {
  const roman: PageLabelRange[] = [
    { startPage: 0, style: 'r', prefix: '', firstNumber: 1 },
    { startPage: 3, style: 'D', prefix: '', firstNumber: 1 },
  ];
  it.each([
    { text: '3', labels: [], page: 2 },
    { text: ' 12 ', labels: [], page: 11 },
    { text: '0', labels: [], page: null },
    { text: '13', labels: [], page: null },
    { text: '2.5', labels: [], page: null },
    { text: '', labels: [], page: null },
    { text: 'iii', labels: roman, page: 2 },
    { text: 'III', labels: roman, page: 2 },
    { text: '1', labels: roman, page: 3 },
    { text: '10', labels: roman, page: 9 }, // no such label: the page number
    { text: 'xx', labels: roman, page: null },
  ])('reads "$text" as page $page', ({ text, labels, page }) => {
    expect(pageFromInput(text, 12, labels)).toBe(page);
  });
});
