import { describe, expect, it } from 'vitest';
import { markupModeOf } from '../../editors/markup/surface';
import type { RoutingContext } from '../../tools/descriptor';
import { findTool } from '../../tools/registry';
import { railTools } from './lists';
import { surfaceFor } from './routing';

const offline = { signedIn: false, online: false };

/** Where a tool opens, by the names of its surface or panel (and the markup editor's mode). */
function routeOf(toolId: string, context: RoutingContext) {
  const tool = findTool(toolId);
  const opening = surfaceFor(toolId, context);
  if (!tool || !opening) return null;
  switch (opening.place) {
    case 'surface': {
      const { name } = opening.surface;
      return name === 'markup-editor'
        ? { place: 'surface', surface: name, mode: markupModeOf(tool.id) }
        : { place: 'surface', surface: name };
    }
    case 'dock':
      return { place: 'dock', panel: opening.panel.name };
    case 'one-click':
      return { place: 'one-click' };
  }
}

describe('surfaceFor', () => {
  it.each([
    ['organize-pdf', { place: 'surface', surface: 'organize-editor' }],
    ['rotate-pdf', { place: 'surface', surface: 'rotate-editor' }],
    ['crop-pdf', { place: 'surface', surface: 'crop-editor' }],
    ['reflow', { place: 'surface', surface: 'reading-mode' }],
    ['fill-form', { place: 'surface', surface: 'form-filler' }],
    ['sign-pdf', { place: 'surface', surface: 'markup-editor', mode: 'sign' }],
    ['redact-pdf', { place: 'surface', surface: 'markup-editor', mode: 'redact' }],
    ['page-numbers', { place: 'one-click' }],
    ['reverse-pages', { place: 'one-click' }],
    ['flatten-pdf', { place: 'one-click' }],
    ['ask-pdf', { place: 'dock', panel: 'ask' }],
    ['read-aloud', { place: 'dock', panel: 'read-aloud' }],
    ['pdf-to-word', { place: 'dock', panel: 'server-tool' }],
    ['ocr-pdf', { place: 'dock', panel: 'server-tool' }],
    ['protect-pdf', { place: 'dock', panel: 'server-tool' }],
    ['unlock-pdf', { place: 'dock', panel: 'server-tool' }],
    ['watermark-pdf', { place: 'dock', panel: 'tool-dock' }],
    ['remove-metadata', { place: 'dock', panel: 'tool-dock' }],
  ])('opens %s in %o', (id, route) => {
    expect(routeOf(id, offline)).toEqual(route);
  });

  it.each([
    [
      { signedIn: true, online: true },
      { place: 'surface', surface: 'text-editor' },
    ],
    [
      { signedIn: true, online: false },
      { place: 'surface', surface: 'markup-editor', mode: 'edit' },
    ],
    [
      { signedIn: false, online: true },
      { place: 'surface', surface: 'markup-editor', mode: 'edit' },
    ],
  ])('opens Edit PDF (and its alias) when %o in %o', (context, route) => {
    expect(routeOf('edit-pdf', context)).toEqual(route);
    expect(routeOf('edit-text', context)).toEqual(route);
  });

  it('sends exactly the plain local tools of the rail to the tool dock', () => {
    const docked = railTools('All tools')
      .filter((tool) => {
        const route = surfaceFor(tool.id, offline);
        return route?.place === 'dock' && route.panel.name === 'tool-dock';
      })
      .map((tool) => tool.id);
    expect(docked).toEqual([
      'merge-pdf',
      'split-pdf',
      'extract-pages',
      'delete-pages',
      'compress-pdf',
      'watermark-pdf',
      'bates-numbering',
      'stamp-pdf',
      'remove-metadata',
    ]);
  });

  it('finds no route for an unknown id, nor for a tool of the home screen', () => {
    expect(surfaceFor('no-such-tool', offline)).toBeNull();
    expect(surfaceFor('images-to-pdf', offline)).toBeNull();
  });
});
