import { describe, expect, it } from 'vitest';
import {
  CATEGORIES,
  DOCKED_TOOL_IDS,
  filterToolSections,
  findTool,
  groupOf,
  matchesToolSearch,
  ONE_CLICK_TOOL_IDS,
  RAIL_GROUPS,
  railSections,
  railTools,
  runLabel,
  suggestedTools,
  toolClass,
  TOOLS,
  toolsByCategory,
  type ToolDescriptor,
} from './registry';

const names = (tools: readonly ToolDescriptor[]) => tools.map((tool) => tool.name);
const ids = (tools: readonly ToolDescriptor[]) => tools.map((tool) => tool.id);

function tool(id: string): ToolDescriptor {
  const found = findTool(id);
  if (!found) throw new Error(`no tool ${id}`);
  return found;
}

describe('the tool table', () => {
  it('holds 37 tools with distinct kebab-case ids, each in a known category', () => {
    expect(TOOLS).toHaveLength(37);
    expect(new Set(ids(TOOLS)).size).toBe(37);
    for (const entry of TOOLS) {
      expect(entry.id).toMatch(/^[a-z]+(-[a-z]+)*$/);
      expect(CATEGORIES).toContain(entry.category);
    }
  });

  it('gives every server tool but "ask-pdf" a server record, and local tools none', () => {
    const withRecord = TOOLS.filter((entry) => entry.server !== undefined);
    const server = TOOLS.filter((entry) => entry.engine === 'server');
    expect(ids(withRecord)).toEqual(ids(server).filter((id) => id !== 'ask-pdf'));
    expect(tool('ask-pdf').verb).toBeUndefined();
  });

  it.each([
    ['word-to-pdf', 'Run', { kind: 'sync', endpoint: '/convert/office-to-pdf', outExt: 'pdf' }],
    ['pdf-to-word', 'Convert', { kind: 'queued', job: 'pdf-to-word', outExt: 'docx' }],
    ['pdf-to-text', 'Extract text', { kind: 'queued', job: 'pdf-to-text', outExt: 'txt' }],
    ['pdf-to-png', 'Export as PNG', { kind: 'queued', job: 'pdf-to-png', outExt: 'zip' }],
    ['ocr-pdf', 'Make searchable', { kind: 'queued', job: 'ocr-pdf', outExt: 'pdf' }],
    ['unlock-pdf', 'Unlock', { kind: 'sync', endpoint: '/convert/unlock', outExt: 'pdf' }],
  ])('runs %s with the button "%s" and %o', (id, label, server) => {
    expect(runLabel(tool(id))).toBe(label);
    expect(tool(id).server).toEqual(server);
  });

  it.each([
    ['edit-text', 'Edit PDF'],
    ['edit-pdf', 'Edit PDF'],
    ['fill-form', 'Fill form'],
  ])('looks up %s as %s', (id, name) => {
    expect(findTool(id)?.name).toBe(name);
  });

  it.each(['', 'Edit-PDF', 'edit text', 'constructor', '__proto__', 'hasOwnProperty'])(
    'finds nothing for %j',
    (id) => {
      expect(findTool(id)).toBeUndefined();
    },
  );
});

describe('classes', () => {
  it('makes the file-making tools "create", the office conversions included', () => {
    expect(ids(TOOLS.filter((entry) => toolClass(entry) === 'create'))).toEqual([
      'batch',
      'images-to-pdf',
      'scan-to-pdf',
      'word-to-pdf',
      'excel-to-pdf',
      'powerpoint-to-pdf',
    ]);
  });

  it('makes the other server tools "convert" and exactly four tools "editor"', () => {
    expect(ids(TOOLS.filter((entry) => toolClass(entry) === 'convert'))).toEqual(
      ids(TOOLS.filter((entry) => entry.engine === 'server')).filter(
        (id) => !['word-to-pdf', 'excel-to-pdf', 'powerpoint-to-pdf'].includes(id),
      ),
    );
    expect(ids(TOOLS.filter((entry) => toolClass(entry) === 'editor'))).toEqual([
      'organize-pdf',
      'edit-pdf',
      'sign-pdf',
      'redact-pdf',
    ]);
  });

  it.each(['read-aloud', 'reflow', 'fill-form', 'rotate-pdf', 'crop-pdf', 'compress-pdf'])(
    'makes %s "transform"',
    (id) => {
      expect(toolClass(tool(id))).toBe('transform');
    },
  );

  it('keeps one-click tools local "transform" tools outside the docked ones', () => {
    for (const id of ONE_CLICK_TOOL_IDS) {
      expect(DOCKED_TOOL_IDS).not.toContain(id);
      expect(toolClass(tool(id))).toBe('transform');
      expect(tool(id).engine).toBe('local');
    }
  });
});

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
