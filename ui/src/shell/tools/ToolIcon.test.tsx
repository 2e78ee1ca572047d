import { cleanup, render } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { letterMetrics, toolIconOf } from './glyphs';
import { TOOLS } from '../../tools/registry';
import { ToolIcon } from './ToolIcon';

afterEach(cleanup);

describe('tool icons', () => {
  it.each([
    ['pdf-to-word', { kind: 'letters', letters: 'W' }],
    ['excel-to-pdf', { kind: 'letters', letters: 'X' }],
    ['powerpoint-to-pdf', { kind: 'letters', letters: 'P' }],
    ['pdf-to-text', { kind: 'letters', letters: 'T' }],
    ['pdf-to-jpg', { kind: 'letters', letters: 'JPG' }],
    ['remove-metadata', { kind: 'glyph', glyph: 'shield' }],
    ['ask-pdf', { kind: 'glyph', glyph: 'ai' }],
    ['reflow', { kind: 'glyph', glyph: 'reading' }],
    ['edit-text', { kind: 'glyph', glyph: 'edit' }],
    ['no-such-tool', { kind: 'glyph', glyph: 'document' }],
  ])('draws %s as %o', (id, icon) => {
    expect(toolIconOf(id)).toEqual(icon);
  });

  it('gives every tool an icon of its own rather than the plain document', () => {
    for (const tool of TOOLS)
      expect(toolIconOf(tool.id)).not.toEqual({ kind: 'glyph', glyph: 'document' });
  });

  it.each([
    ['W', 9.5, 17.5],
    ['XY', 7.5, 16.5],
    ['PNG', 6, 16.5],
  ])('sets %s at size %s on the baseline %s', (letters, fontSize, baseline) => {
    expect(letterMetrics(letters)).toEqual({ fontSize, baseline });
  });

  it('draws a decorative line icon on the 24-unit grid, letters centred in the outline', () => {
    const { container } = render(<ToolIcon id="pdf-to-png" />);
    const svg = container.querySelector('svg');
    expect(svg?.getAttribute('viewBox')).toBe('0 0 24 24');
    expect(svg?.getAttribute('width')).toBe('20');
    expect(svg?.getAttribute('stroke-width')).toBe('1.75');
    expect(svg?.getAttribute('stroke-linecap')).toBe('round');
    expect(svg?.getAttribute('fill')).toBe('none');
    expect(svg?.getAttribute('aria-hidden')).toBe('true');
    const text = container.querySelector('text');
    expect(text?.textContent).toBe('PNG');
    expect([text?.getAttribute('x'), text?.getAttribute('y')]).toEqual(['11.7', '16.5']);
    expect(text?.getAttribute('font-size')).toBe('6');
  });
});
