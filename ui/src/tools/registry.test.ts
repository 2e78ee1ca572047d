import { describe, expect, it } from 'vitest';
import { CATEGORIES, openingOf, runLabel, toolClass, type ToolDescriptor } from './descriptor';
import { findTool, TOOLS } from './registry';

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

  it('runs exactly the three one-click tools at once, each a local "transform" tool', () => {
    const oneClick = TOOLS.filter(
      (entry) =>
        entry.placement === 'rail' &&
        openingOf(entry, { signedIn: true, online: true }).place === 'one-click',
    );
    expect(ids(oneClick)).toEqual(['reverse-pages', 'page-numbers', 'flatten-pdf']);
    for (const entry of oneClick) {
      expect(toolClass(entry)).toBe('transform');
      expect(entry.engine).toBe('local');
    }
  });
});
