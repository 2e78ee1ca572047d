/// <reference types="node" />
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import {
  collectNotices,
  composeNotices,
  debianNotice,
  npmNotice,
  packageOfModule,
  packagesInBundle,
} from './licenses';

let scratch: string;

function write(file: string, text: string) {
  mkdirSync(path.dirname(file), { recursive: true });
  writeFileSync(file, text);
}

function npmPackage(name: string, manifest: object, files: Record<string, string>) {
  const folder = path.join(scratch, 'node_modules', ...name.split('/'));
  write(path.join(folder, 'package.json'), JSON.stringify({ name, ...manifest }));
  for (const [file, text] of Object.entries(files)) write(path.join(folder, file), text);
}

beforeEach(() => {
  scratch = mkdtempSync(path.join(tmpdir(), 'pv-licenses-'));
});

afterEach(() => {
  rmSync(scratch, { recursive: true, force: true });
});

describe('which packages the bundle holds', () => {
  it.each([
    ['/app/ui/node_modules/react/cjs/react.production.min.js', 'react'],
    ['/app/ui/node_modules/@scope/widget/dist/index.js', '@scope/widget'],
    ['/app/node_modules/.pnpm/scheduler@0.23/node_modules/scheduler/index.js', 'scheduler'],
    ['C:\\app\\node_modules\\react-dom\\index.js', 'react-dom'],
    ['/app/ui/node_modules/react/index.js?commonjs-proxy', 'react'],
    ['\0vite/modulepreload-polyfill.js', 'vite'],
    ['\0rolldown/runtime.js', 'rolldown'],
    ['/app/ui/src/main.tsx', null],
    ['/app/ui/index.html', null],
  ])('%s comes from %s', (id, name) => {
    expect(packageOfModule(id)).toBe(name);
  });

  it('lists each package with rendered code once, sorted, from chunks only', () => {
    const bundle = {
      'assets/index.js': {
        type: 'chunk',
        modules: {
          '/a/node_modules/react-dom/index.js': { renderedLength: 10 },
          '/a/node_modules/react/index.js': { renderedLength: 3 },
          '/a/node_modules/react/jsx-runtime.js': { renderedLength: 5 },
          '/a/node_modules/tree-shaken/index.js': { renderedLength: 0 },
          '/a/src/App.tsx': { renderedLength: 400 },
        },
      },
      'assets/worker.js': {
        type: 'chunk',
        modules: { '/a/node_modules/scheduler/index.js': { renderedLength: 7 } },
      },
      'assets/index.css': { type: 'asset' },
    };
    expect(packagesInBundle(bundle)).toEqual(['react', 'react-dom', 'scheduler']);
  });
});

describe('notices', () => {
  it('reads an npm package’s version, licence name and licence file', () => {
    npmPackage('react', { version: '18.3.1', license: 'MIT' }, { LICENSE: 'MIT License\n\n(c)\n' });
    expect(npmNotice(scratch, 'react')).toEqual({
      name: 'react',
      version: '18.3.1',
      license: 'MIT',
      text: 'MIT License\n\n(c)',
    });
  });

  it('keeps a tool’s own licence and drops the list of what the tool itself bundles', () => {
    npmPackage(
      'vite',
      { version: '8.0.0', license: 'MIT' },
      {
        'LICENSE.md':
          '# Vite core license\nMIT License\n\n# Licenses of bundled dependencies\n## esbuild\nMIT',
      },
    );
    expect(npmNotice(scratch, 'vite')?.text).toBe('# Vite core license\nMIT License');
  });

  it('finds scoped packages and says so when a package ships no licence file', () => {
    npmPackage('@scope/widget', { version: '1.0.0', license: 'ISC' }, { 'index.js': '' });
    expect(npmNotice(scratch, '@scope/widget')?.text).toBe(
      'Licensed under ISC; the package ships no licence file.',
    );
    expect(npmNotice(scratch, 'not-installed')).toBeNull();
  });

  it('reads a Debian package’s copyright file, or nothing when it is missing', () => {
    const docRoot = path.join(scratch, 'doc');
    write(path.join(docRoot, 'libfoo1', 'copyright'), 'Format: dep5\nLicense: BSD-3-Clause\n');
    expect(debianNotice(docRoot, 'libfoo1', () => '1.2-3')).toEqual({
      name: 'libfoo1',
      version: '1.2-3',
      license: null,
      text: 'Format: dep5\nLicense: BSD-3-Clause',
    });
    expect(debianNotice(docRoot, 'libbar2', () => null)).toBeNull();
  });

  it('writes every found notice and names the ones it could not find', () => {
    npmPackage('react', { version: '18.3.1', license: 'MIT' }, { LICENSE: 'React licence text' });
    const docRoot = path.join(scratch, 'doc');
    write(path.join(docRoot, 'libfoo1', 'copyright'), 'Foo copyright text');

    const set = collectNotices(
      ['react', 'ghost'],
      { root: scratch, docRoot, debianPackages: ['libfoo1', 'libmissing0'] },
      () => '1.0',
    );
    expect(set.missingNpm).toEqual(['ghost']);
    expect(set.missingDebian).toEqual(['libmissing0']);

    const text = composeNotices(set);
    expect(text).toContain('react (18.3.1, npm, MIT)');
    expect(text).toContain('React licence text');
    expect(text).toContain('libfoo1 (1.0, Debian package)');
    expect(text).toContain('Foo copyright text');
    expect(text).toMatch(
      /not found when this build was made:\n {2}ghost \(npm package\)\n {2}libmissing0 \(Debian package\)/,
    );
    expect(text.indexOf('React licence text')).toBeLessThan(text.indexOf('Foo copyright text'));
  });

  it('adds no missing-notices paragraph when everything was found', () => {
    const text = composeNotices({ npm: [], debian: [], missingNpm: [], missingDebian: [] });
    expect(text).not.toContain('not found');
  });
});
