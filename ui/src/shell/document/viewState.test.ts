import { describe, expect, it } from 'vitest';
import {
  dockAfterRevision,
  highlightedTool,
  pageIndicator,
  surfaceAfterRevision,
  zoomIn,
  zoomLabel,
  zoomOut,
  type DockedTool,
  type OpenSurface,
} from './viewState';
import type { RoutingContext, ToolId } from '../../tools/descriptor';
import { toolById } from '../../tools/registry';
import { surfaceFor } from '../tools/routing';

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

const offline = { signedIn: false, online: false };
const connected = { signedIn: true, online: true };

/** The surface a tool opens, as the shell holds it once the tool is picked. */
function opened(toolId: ToolId, context: RoutingContext = offline): OpenSurface {
  const opening = surfaceFor(toolId, context);
  if (opening?.place !== 'surface') throw new Error(`${toolId} opens no surface`);
  return { toolId, surface: opening.surface };
}

function docked(toolId: ToolId): DockedTool {
  const opening = surfaceFor(toolId, offline);
  if (opening?.place !== 'dock') throw new Error(`${toolId} opens no panel`);
  return { tool: toolById(toolId), panel: opening.panel };
}

describe('rail highlight', () => {
  it.each([
    ['the rotate editor', opened('rotate-pdf'), null, null, 'rotate-pdf'],
    ['the markup editor opened by Fill & sign', opened('sign-pdf'), null, null, 'sign-pdf'],
    ['the text editor', opened('edit-pdf', connected), null, null, 'edit-pdf'],
    ['reading mode', opened('reflow'), null, null, null],
    ['the form filler', opened('fill-form'), null, null, null],
    ['a docked tool', null, docked('merge-pdf'), null, 'merge-pdf'],
    [
      'a one-click run',
      null,
      null,
      { toolId: 'reverse-pages', error: null } as const,
      'reverse-pages',
    ],
    ['nothing open', null, null, null, null],
  ])('%s → %s', (_name, surface, dock, oneClick, expected) => {
    expect(highlightedTool(surface, dock, oneClick)).toBe(expected);
  });
});

describe('the dock over a new revision', () => {
  const compress = docked('compress-pdf');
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
  ] as const)('%s', (_name, dock, bytesId, after) => {
    expect(dockAfterRevision(dock, bytesId)).toEqual(after);
  });

  it('stays only once: the next revision closes it', () => {
    const kept = dockAfterRevision({ ...compress, staysOpenFor: 7 }, 7);
    expect(dockAfterRevision(kept, 7)).toBeNull();
  });
});

describe('the open surface over a new revision', () => {
  const text = opened('edit-pdf', connected);
  const reading = opened('reflow');
  const filler = opened('fill-form');
  const markup = opened('edit-pdf');
  it.each([
    ['no surface', null, 7, null],
    ['reading mode follows the document', reading, 7, reading],
    ['the form filler follows the document', filler, 7, filler],
    ['the markup editor closes', markup, 7, null],
    ['the crop editor closes', opened('crop-pdf'), 7, null],
    ['the text editor closes on a revision it did not save', text, 7, null],
    ['the text editor stays over its own save', { ...text, staysOpenFor: 7 }, 7, text],
    ['but not over another tab', { ...text, staysOpenFor: 7 }, 8, null],
    ['nor over going home', { ...text, staysOpenFor: 7 }, null, null],
  ] as const)('%s', (_name, surface, bytesId, after) => {
    expect(surfaceAfterRevision(surface, bytesId)).toEqual(after);
  });

  it('stays only once: the next revision closes the text editor', () => {
    const kept = surfaceAfterRevision({ ...text, staysOpenFor: 7 }, 7);
    expect(surfaceAfterRevision(kept, 7)).toBeNull();
  });
});
