import { describe, expect, it } from 'vitest';
import {
  dockAfterRevision,
  highlightedTool,
  pageIndicator,
  surfaceAfterRevision,
  zoomIn,
  zoomLabel,
  zoomOut,
} from './viewState';

describe('zoom steps', () => {
  it('reaches 25 % after five steps out from 100 % and stays there', () => {
    const labels: string[] = [];
    let zoom = 1;
    for (let i = 0; i < 6; i += 1) {
      zoom = zoomOut(zoom);
      labels.push(zoomLabel(zoom));
    }
    expect(labels).toEqual(['85%', '70%', '55%', '40%', '25%', '25%']);
  });

  it('stops at 400 % going in', () => {
    let zoom = 1;
    for (let i = 0; i < 30; i += 1) zoom = zoomIn(zoom);
    expect(zoom).toBe(4);
    expect(zoomLabel(zoomIn(3.9))).toBe('400%');
  });
});

describe('document toolbar texts', () => {
  it.each([
    [0, 0, ''],
    [0, 5, '1 / 5'],
    [4, 5, '5 / 5'],
  ])('page %i of %i reads “%s”', (current, count, text) => {
    expect(pageIndicator(current, count)).toBe(text);
  });
});

describe('rail highlight', () => {
  it.each([
    [{ kind: 'rotate-editor', toolId: 'rotate-pdf' } as const, null, null, 'rotate-pdf'],
    [{ kind: 'markup-editor', toolId: 'edit-pdf', mode: 'sign' } as const, null, null, 'sign-pdf'],
    [{ kind: 'text-editor', toolId: 'edit-pdf' } as const, null, null, 'edit-pdf'],
    [{ kind: 'reading-mode', toolId: 'reflow' } as const, null, null, null],
    [null, { toolId: 'merge-pdf', panel: 'tool-dock' } as const, null, 'merge-pdf'],
    [null, null, { toolId: 'reverse-pages', error: null }, 'reverse-pages'],
    [null, null, null, null],
  ])('%j %j %j → %s', (surface, docked, oneClick, expected) => {
    expect(highlightedTool(surface, docked, oneClick)).toBe(expected);
  });
});

describe('the dock over a new revision', () => {
  const compress = { toolId: 'compress-pdf', panel: 'tool-dock' } as const;
  it.each([
    ['no dock', null, 7, null],
    ['a dock that installed nothing', compress, 7, null],
    [
      'a dock staying for another revision (undo, tab switch)',
      { ...compress, staysOpenFor: 6 },
      7,
      null,
    ],
    ['a dock staying for this revision', { ...compress, staysOpenFor: 7 }, 7, compress],
  ] as const)('%s', (_name, docked, bytesId, after) => {
    expect(dockAfterRevision(docked, bytesId)).toEqual(after);
  });

  it('stays only once: the next revision closes it', () => {
    const kept = dockAfterRevision(
      { toolId: 'compress-pdf', panel: 'tool-dock', staysOpenFor: 7 },
      7,
    );
    expect(dockAfterRevision(kept, 7)).toBeNull();
  });
});

describe('the open surface over a new revision', () => {
  const text = { kind: 'text-editor', toolId: 'edit-pdf' } as const;
  const reading = { kind: 'reading-mode', toolId: 'reflow' } as const;
  const markup = { kind: 'markup-editor', toolId: 'edit-pdf', mode: 'edit' } as const;
  it.each([
    ['no surface', null, 7, null],
    ['reading mode follows the document', reading, 7, reading],
    ['the markup editor closes', markup, 7, null],
    ['the text editor closes on a revision it did not save', text, 7, null],
    ['the text editor stays over its own save', { ...text, staysOpenFor: 7 }, 7, text],
    ['but not over another tab', { ...text, staysOpenFor: 7 }, 8, null],
    ['nor over going home', { ...text, staysOpenFor: 7 }, null, null],
  ] as const)('%s', (_name, surface, bytesId, after) => {
    expect(surfaceAfterRevision(surface, bytesId)).toEqual(after);
  });

  it('stays only once: the next revision closes the text editor', () => {
    const kept = surfaceAfterRevision(
      { kind: 'text-editor', toolId: 'edit-pdf', staysOpenFor: 7 },
      7,
    );
    expect(surfaceAfterRevision(kept, 7)).toBeNull();
  });
});
