import { readFileSync } from 'node:fs';
import { describe, expect, it, vi } from 'vitest';
import { displayFontFor } from './displayFont';
import type { EditLayout } from './layout';
import { DEFAULT_SUBSTITUTE, loadLayoutFonts } from './layoutFonts';
import { word } from './testWords';

// A real TrueType program from the system's fonts (fonts-dejavu-core).
const DEJAVU = readFileSync('/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf').toString('base64');

function layoutWith(fonts: EditLayout['fonts']): EditLayout {
  return { pages: [], fonts };
}

describe('loadLayoutFonts', () => {
  it('registers each program once, shared by the fonts that carry it', async () => {
    const register = vi.fn(async () => {});
    const fonts = await loadLayoutFonts(
      layoutWith({
        F1: { loadable: true, data: DEJAVU, substitute: 'Verdana, sans-serif' },
        F2: { loadable: true, data: DEJAVU, bold: true },
        F3: { loadable: false, data: DEJAVU, substitute: 'Times, serif', italic: true },
        F4: {},
      }),
      register,
    );
    expect(register).toHaveBeenCalledTimes(1);
    const family = (register.mock.calls[0] as unknown as [string])[0];
    expect(family).toMatch(/^pv-layout-font-\d+$/);
    expect(fonts.F1).toMatchObject({
      css: `"${family}", Verdana, sans-serif`,
      substituteCss: 'Verdana, sans-serif',
      loadable: true,
      bold: false,
    });
    expect(fonts.F2).toMatchObject({ css: `"${family}", ${DEFAULT_SUBSTITUTE}`, bold: true });
    expect(fonts.F2!.bytes).toBe(fonts.F1!.bytes);
    expect(fonts.F3).toEqual({
      css: 'Times, serif',
      substituteCss: 'Times, serif',
      loadable: false,
      bold: false,
      italic: true,
    });
    expect(fonts.F4).toMatchObject({ css: DEFAULT_SUBSTITUTE, loadable: false });
  });

  it('falls back to the substitute when a program cannot be decoded or loaded', async () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const register = vi.fn(async (_family: string, program: Uint8Array) => {
      if (program.length < 100) throw new Error('not a font');
    });
    const fonts = await loadLayoutFonts(
      layoutWith({
        Broken: { loadable: true, data: 'AAAA', substitute: 'Courier, monospace' },
        Garbled: { loadable: true, data: '%%%', substitute: 'serif' },
      }),
      register,
    );
    expect(fonts.Broken).toMatchObject({ css: 'Courier, monospace', loadable: false });
    expect(fonts.Broken!.bytes).toBeUndefined();
    expect(fonts.Garbled).toMatchObject({ css: 'serif', loadable: false });
  });
});

describe('the display font of a text', () => {
  it.each([
    ['the program when it has every character', 'F1', 'Café', 'program', 400, 'normal'],
    ['the substitute for a character it lacks', 'F1', 'ok ✈︎ ⿰', 'substitute', 700, 'italic'],
    ['the substitute for a font without its program', 'F2', 'Café', 'substitute', 400, 'normal'],
    ['the plain sans-serif for an unknown font', 'F9', 'Café', 'sans-serif', 400, 'normal'],
  ])('%s', async (_case, key, text, expected, weight, style) => {
    const fonts = await loadLayoutFonts(
      layoutWith({
        F1: { loadable: true, data: DEJAVU, substitute: 'Verdana', bold: true, italic: true },
        F2: { loadable: false, substitute: 'Verdana' },
      }),
      async () => {},
    );
    const shown = displayFontFor(word('x', 0, 1, 0, { font: key }), text, fonts);
    const family = { program: fonts.F1?.css, substitute: 'Verdana', 'sans-serif': 'sans-serif' }[
      expected
    ];
    expect(shown).toEqual({ family, weight, style });
  });

  it('takes the substitute when the program cannot be parsed', async () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const fonts = await loadLayoutFonts(
      layoutWith({
        F1: { loadable: true, data: btoa('not a font program at all'), substitute: 'Arial' },
      }),
      async () => {},
    );
    expect(fonts.F1!.loadable).toBe(true);
    expect(displayFontFor(word('x', 0, 1), 'x', fonts).family).toBe('Arial');
  });
});
