// The palettes and the colours the shell's style sheets use, read from the style sheets
// themselves: jsdom applies no CSS, so a wrong colour would otherwise pass every test.
import { readdirSync, readFileSync } from 'node:fs';
import { dirname, join, relative } from 'node:path';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';

const here = dirname(fileURLToPath(import.meta.url));

function styleSheets(folder: string): string[] {
  return readdirSync(folder, { withFileTypes: true }).flatMap((entry) => {
    const path = join(folder, entry.name);
    if (entry.isDirectory()) return styleSheets(path);
    return entry.name.endsWith('.css') ? [path] : [];
  });
}

interface Rule {
  sheet: string;
  selector: string;
  body: string;
}

function rules(path: string): Rule[] {
  const text = readFileSync(path, 'utf8').replace(/\/\*[\s\S]*?\*\//g, '');
  const found: Rule[] = [];
  for (const match of text.matchAll(/([^{}]+)\{([^{}]*)\}/g)) {
    found.push({
      sheet: relative(here, path),
      selector: (match[1] ?? '').trim().replace(/\s+/g, ' '),
      body: match[2] ?? '',
    });
  }
  return found;
}

function variables(rule: Rule): Record<string, string> {
  return Object.fromEntries(
    [...rule.body.matchAll(/(--[\w-]+):\s*([^;]+);/g)].map(([, name, value]) => [
      name,
      (value ?? '').trim(),
    ]),
  );
}

const shellRules = styleSheets(here).flatMap(rules);
const paletteRule = (start: string) => {
  const rule = shellRules.find((r) => r.sheet === 'styles.css' && r.selector.startsWith(start));
  if (!rule) throw new Error(`no palette block starting ${start}`);
  return rule;
};
const light = variables(paletteRule(":root, :root[data-theme='light']"));
const dark = variables(paletteRule(":root[data-theme='dark']"));

describe('palettes', () => {
  // The core colours of the two palettes, and the find and preview colours that hold in both.
  it.each([
    ['--bg', '#f6f7f9', '#0e1116'],
    ['--surface', '#ffffff', '#14181f'],
    ['--raised', '#f1f3f6', '#191e26'],
    ['--text', '#15181d', '#e8ebf0'],
    ['--muted', '#5c6573', '#98a1ae'],
    ['--faint', '#8b94a2', '#68727f'],
    ['--border', '#e4e7ec', '#222730'],
    ['--border-strong', '#d4d9e0', '#2b313a'],
    ['--brand', '#2f4159', '#3a5a80'],
    ['--brand-ink', '#2f4159', '#9fb8d6'],
    ['--brand-text', '#fcfcfd', '#f7f9fc'],
    ['--accent', '#c4640a', '#e0913e'],
    ['--good', '#3f7a55', '#6ba882'],
    ['--warning', '#a97514', '#d6a83e'],
    ['--bad', '#c0442f', '#e1705b'],
    ['--canvas', '#e9ecf1', '#090b0f'],
    ['--page', '#ffffff', '#ffffff'],
    ['--find-match-current-outline', 'rgba(234, 88, 12, 0.9)', 'rgba(234, 88, 12, 0.9)'],
    ['--preview-backdrop', 'rgba(0, 0, 0, 0.55)', 'rgba(0, 0, 0, 0.55)'],
  ])('%s is %s in light and %s in dark', (name, lightValue, darkValue) => {
    expect([light[name], dark[name]]).toEqual([lightValue, darkValue]);
  });

  it('no other style sheet redefines a palette colour', () => {
    const redefined = shellRules
      .filter((rule) => rule.sheet !== 'styles.css')
      .flatMap((rule) => Object.keys(variables(rule)).map((name) => `${rule.sheet}: ${name}`));
    expect(redefined).toEqual([]);
  });
});

describe('colours in use', () => {
  const declaration = (selector: string, property: string) => {
    const rule = shellRules.find((r) => r.selector === selector);
    return rule?.body.match(new RegExp(`(?:^|[;\\s])${property}:\\s*([^;]+);`))?.[1]?.trim();
  };

  it.each([
    ['.tabstrip-dot', 'background'],
    ['.tool-rail-item.is-active::before', 'background'],
    ['.tool-rail-item.is-active .tool-icon', 'color'],
  ])('%s takes its %s from the accent', (selector, property) => {
    expect(declaration(selector, property)).toBe('var(--accent)');
  });

  // A literal colour outside the palettes does not change with the theme. Only white where a
  // page or a switch knob always sits on it, and dark shades for shadows and backdrops, may be
  // written out.
  const whiteAllowed = new Set([
    '.thumbnail',
    '.thumbnail:hover',
    '.thumbnail-placeholder',
    '.page-preview-image',
    '.page-slot',
    '.switch-knob',
  ]);
  const literal = /#[0-9a-fA-F]{3,8}\b|rgba?\([^)]*\)/g;

  function isLight(colour: string): boolean {
    let channels: number[];
    if (colour.startsWith('#')) {
      const hex =
        colour.length <= 5 ? [...colour.slice(1)].map((c) => c + c).join('') : colour.slice(1);
      channels = [0, 2, 4].map((i) => parseInt(hex.slice(i, i + 2), 16));
    } else {
      channels = colour
        .replace(/rgba?\(|\)/g, '')
        .split(',')
        .map(Number);
    }
    const [r = 0, g = 0, b = 0, a = 1] = channels;
    return a > 0.2 && (0.2126 * r + 0.7152 * g + 0.0722 * b) / 255 > 0.5;
  }

  it('no light colour is hard-coded outside the palettes', () => {
    const offending = shellRules
      .filter(
        (rule) =>
          !(
            rule.sheet === 'styles.css' &&
            (rule.selector.includes('data-theme') || rule.selector.includes('.palette-'))
          ),
      )
      .flatMap((rule) =>
        [...rule.body.matchAll(literal)]
          .map(([colour]) => colour)
          .filter((colour) => isLight(colour))
          .filter((colour) => !(whiteAllowed.has(rule.selector) && /^#f{3}(f{3})?$/i.test(colour)))
          .map((colour) => `${rule.sheet} ${rule.selector}: ${colour}`),
      );
    expect(offending).toEqual([]);
  });
});
