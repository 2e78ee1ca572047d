import { describe, expect, it } from 'vitest';
import { CATEGORIES, toolClass, type ToolDescriptor } from '../../tools/descriptor';
import { findTool, TOOLS } from '../../tools/registry';
import {
  filterToolSections,
  groupOf,
  matchesToolSearch,
  RAIL_GROUPS,
  railSections,
  railTools,
  suggestedTools,
  toolsByCategory,
} from './lists';

const names = (tools: readonly ToolDescriptor[]) => tools.map((tool) => tool.name);
const ids = (tools: readonly ToolDescriptor[]) => tools.map((tool) => tool.id);

function tool(id: string): ToolDescriptor {
  const found = findTool(id);
  if (!found) throw new Error(`no tool ${id}`);
  return found;
}

describe('rail lists', () => {
  it('lists the "Organize" tab with Compress PDF and without Batch process', () => {
    expect(names(railTools('Organize'))).toEqual([
      'Merge PDF',
      'Split PDF',
      'Organize pages',
      'Rotate PDF',
      'Extract pages',
      'Delete pages',
      'Reverse pages',
      'Compress PDF',
    ]);
  });

  it('lists the conversions from PDF and OCR under "Convert", not those into PDF', () => {
    expect(names(railTools('Convert'))).toEqual([
      'PDF to Word',
      'PDF to Excel',
      'PDF to PowerPoint',
      'PDF to Text',
      'PDF to JPG',
      'PDF to PNG',
      'OCR PDF',
    ]);
  });

  it.each([
    ['Read', ['Ask this PDF', 'Read aloud', 'Reading mode']],
    ['Secure', ['Redact PDF', 'Metadata', 'Protect PDF', 'Unlock PDF']],
    [
      'Edit & sign',
      [
        'Crop PDF',
        'Watermark PDF',
        'Add page numbers',
        'Bates numbering',
        'Stamp',
        'Flatten form',
        'Edit PDF',
        'Fill & sign',
        'Fill form',
      ],
    ],
  ] as const)('lists the "%s" tab as %j', (group, expected) => {
    expect(names(railTools(group))).toEqual(expected);
  });

  it('heads the "All tools" tab by category, leaving out the empty "Create"', () => {
    const sections = railSections('All tools');
    expect(sections.map((section) => section.heading)).toEqual([
      'Organize',
      'Read',
      'Convert',
      'Optimize',
      'Edit & sign',
      'Secure',
    ]);
    // Every tool the rail can show, in table order within each heading.
    expect(sections.flatMap((section) => ids(section.tools))).toEqual(
      ids(TOOLS.filter((entry) => toolClass(entry) !== 'create')),
    );
  });

  it('gives the other tabs one list without a heading and never a "create" tool', () => {
    for (const group of RAIL_GROUPS) {
      const sections = railSections(group);
      if (group !== 'All tools') expect(sections.map((section) => section.heading)).toEqual([null]);
      for (const entry of railTools(group)) expect(toolClass(entry)).not.toBe('create');
    }
  });

  it.each([
    ['compress-pdf', 'Organize'],
    ['merge-pdf', 'Organize'],
    ['ask-pdf', 'Read'],
    ['pdf-to-word', 'Convert'],
    ['edit-text', 'Edit & sign'],
    ['remove-metadata', 'Secure'],
    ['images-to-pdf', 'All tools'],
    ['no-such-tool', 'All tools'],
  ])('puts %s in the group %s', (id, group) => {
    expect(groupOf(id)).toBe(group);
  });
});

describe('home screen lists', () => {
  it('groups every tool by category, "Create" included', () => {
    const sections = toolsByCategory();
    expect(sections.map((section) => section.heading)).toEqual(CATEGORIES);
    expect(names(sections[1]?.tools ?? [])).toEqual(['Images to PDF', 'Scan to PDF']);
    expect(sections.flatMap((section) => section.tools)).toHaveLength(37);
  });

  it.each([
    { query: 'MERGE', id: 'merge-pdf', matches: true },
    // Name and blurb are searched as one text joined by a space.
    { query: 'pdf combine', id: 'merge-pdf', matches: true },
    { query: 'merge combine', id: 'merge-pdf', matches: false },
    { query: 'aes-256', id: 'protect-pdf', matches: true },
    { query: 'form’s', id: 'fill-form', matches: true },
    { query: '', id: 'batch', matches: true },
    { query: ' ', id: 'batch', matches: true },
    { query: 'rotate', id: 'merge-pdf', matches: false },
  ])('$query matches $id: $matches', ({ query, id, matches }) => {
    expect(matchesToolSearch(tool(id), query)).toBe(matches);
  });

  it('filters by search text and by the "Sign-in" chip, dropping empty categories', () => {
    const zip = filterToolSections('zip', 'all');
    expect(zip.map((section) => [section.heading, names(section.tools)])).toEqual([
      ['Convert', ['PDF to JPG', 'PDF to PNG']],
    ]);

    const signIn = filterToolSections('', 'sign-in');
    expect(signIn.map((section) => section.heading)).toEqual(['Read', 'Convert', 'Secure']);
    expect(signIn.flatMap((section) => section.tools).every((e) => e.engine === 'server')).toBe(
      true,
    );
    expect(signIn.flatMap((section) => section.tools)).toHaveLength(13);

    expect(names(filterToolSections('to pdf', 'sign-in').flatMap((s) => s.tools))).toEqual([
      'Word to PDF',
      'Excel to PDF',
      'PowerPoint to PDF',
    ]);
    expect(filterToolSections('nothing like this', 'all')).toEqual([]);
  });
});

describe('suggested tools', () => {
  it.each([
    { recents: [], count: 2, expected: ['Merge PDF', 'Fill & sign'] },
    { recents: ['sign-pdf'], count: 2, expected: ['Fill & sign', 'Merge PDF'] },
    {
      recents: [],
      count: 4,
      expected: ['Merge PDF', 'Fill & sign', 'Compress PDF', 'Images to PDF'],
    },
    {
      recents: ['retired-tool', 'crop-pdf', 'edit-text', 'edit-pdf', 'crop-pdf', 'merge-pdf'],
      count: 4,
      expected: ['Crop PDF', 'Edit PDF', 'Merge PDF', 'Fill & sign'],
    },
    {
      recents: ['ocr-pdf', 'batch', 'reflow', 'stamp-pdf', 'crop-pdf'],
      count: 4,
      expected: ['OCR PDF', 'Batch process', 'Reading mode', 'Stamp'],
    },
    { recents: ['crop-pdf'], count: 0, expected: [] },
  ])('suggests $expected for $recents (asking $count)', ({ recents, count, expected }) => {
    expect(names(suggestedTools(recents, count))).toEqual(expected);
  });
});
