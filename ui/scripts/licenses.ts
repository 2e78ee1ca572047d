/// <reference types="node" />
// Writes the licence notices that the About section's "Licenses" view shows: every npm package
// that ends up in the bundle, and every system library the executable links, each with its own
// licence text. Built fresh on every production build, never committed.
import { execFileSync } from 'node:child_process';
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import type { Plugin } from 'vite';

export const LICENSES_FILE = 'licenses.txt';

/** The Debian packages whose libraries the desktop executable links. */
export const LINKED_DEBIAN_PACKAGES: readonly string[] = [
  'libgtk-3-0',
  'libwebkit2gtk-4.1-0',
  'libqpdf29',
  'libmupdf-dev',
  'libharfbuzz0b',
  'libfreetype6',
  'libpng16-16',
  'libjpeg62-turbo',
  'libopenjp2-7',
  'libjbig2dec0',
  'libbrotli1',
  'libcurl4',
  'libsodium23',
  'libsecret-1-0',
  'libglib2.0-0',
  'libsoup-3.0-0',
];

export interface Notice {
  name: string;
  version: string | null;
  /** A short licence name, when the package states one. */
  license: string | null;
  text: string;
}

/**
 * The npm package a bundled module comes from, or null for the app's own code. Bundler helpers
 * arrive as virtual modules ("\0vite/…", "\0rolldown/runtime.js") and belong to that package.
 */
export function packageOfModule(id: string): string | null {
  const file = id.split('?')[0]!.replace(/\\/g, '/');
  let rest: string[];
  if (file.startsWith('\0')) {
    rest = file.slice(1).split('/');
  } else {
    const marker = '/node_modules/';
    const at = file.lastIndexOf(marker);
    if (at < 0) return null;
    rest = file.slice(at + marker.length).split('/');
  }
  const [first, second] = rest;
  if (!first) return null;
  if (first.startsWith('@')) return second ? `${first}/${second}` : null;
  return first;
}

interface BundledModule {
  renderedLength?: number;
}

interface BundleOutput {
  type: string;
  modules?: Record<string, BundledModule>;
}

/** The packages with code in the written chunks, sorted; modules shaken out entirely do not count. */
export function packagesInBundle(bundle: Record<string, BundleOutput>): string[] {
  const names = new Set<string>();
  for (const output of Object.values(bundle)) {
    if (output.type !== 'chunk' || !output.modules) continue;
    for (const [id, module] of Object.entries(output.modules)) {
      if (module.renderedLength === 0) continue;
      const name = packageOfModule(id);
      if (name) names.add(name);
    }
  }
  return [...names].sort();
}

const LICENSE_FILE = /^(licen[cs]e|copying|notice)(\.(md|txt|markdown))?$/i;

// Some tools' licence files go on to list the licences of what the tool itself bundles; none of
// that ends up in our bundle.
const BUNDLED_DEPENDENCIES_HEADING = /^#+\s*Licenses of bundled dependencies/m;

/** The notice of an installed npm package, or null when it is not installed under `root`. */
export function npmNotice(root: string, name: string): Notice | null {
  const folder = path.join(root, 'node_modules', ...name.split('/'));
  const manifestPath = path.join(folder, 'package.json');
  if (!existsSync(manifestPath)) return null;
  const manifest = JSON.parse(readFileSync(manifestPath, 'utf8')) as {
    version?: unknown;
    license?: unknown;
  };
  const license = typeof manifest.license === 'string' ? manifest.license : null;
  const files = readdirSync(folder)
    .filter((file) => LICENSE_FILE.test(file))
    .sort();
  let text = files.map((file) => readFileSync(path.join(folder, file), 'utf8').trim()).join('\n\n');
  const cut = text.search(BUNDLED_DEPENDENCIES_HEADING);
  if (cut > 0) text = text.slice(0, cut).trim();
  if (!text) text = license ? `Licensed under ${license}; the package ships no licence file.` : '';
  return {
    name,
    version: typeof manifest.version === 'string' ? manifest.version : null,
    license,
    text,
  };
}

function installedVersion(pkg: string): string | null {
  try {
    const version = execFileSync('dpkg-query', ['-W', '-f', '${Version}', pkg], {
      encoding: 'utf8',
      stdio: ['ignore', 'pipe', 'ignore'],
    }).trim();
    return version || null;
  } catch {
    return null;
  }
}

/** The Debian copyright file of a package, or null when the package is not on this machine. */
export function debianNotice(
  docRoot: string,
  pkg: string,
  versionOf: (pkg: string) => string | null = installedVersion,
): Notice | null {
  const copyright = path.join(docRoot, pkg, 'copyright');
  if (!existsSync(copyright)) return null;
  return {
    name: pkg,
    version: versionOf(pkg),
    license: null,
    text: readFileSync(copyright, 'utf8').trim(),
  };
}

const RULE = '='.repeat(78);

function entry(notice: Notice, kind: string): string {
  const details = [notice.version, kind, notice.license].filter(Boolean).join(', ');
  return `${RULE}\n${notice.name}${details ? ` (${details})` : ''}\n${RULE}\n\n${notice.text}\n`;
}

export interface NoticeSet {
  npm: readonly Notice[];
  debian: readonly Notice[];
  /** Linked packages whose copyright file was not found where the notices were built. */
  missingDebian: readonly string[];
  /** Bundled packages that could not be found in node_modules. */
  missingNpm: readonly string[];
}

export function composeNotices(set: NoticeSet): string {
  const parts = [
    'Parvelo PDF: third-party licenses',
    '',
    'Parvelo PDF includes the following third-party software. Each entry gives the library,',
    'its version and its licence terms.',
    '',
  ];
  if (set.missingDebian.length > 0 || set.missingNpm.length > 0) {
    parts.push('Not listed below, because their notices were not found when this build was made:');
    for (const name of set.missingNpm) parts.push(`  ${name} (npm package)`);
    for (const name of set.missingDebian) parts.push(`  ${name} (Debian package)`);
    parts.push('');
  }
  parts.push('Libraries in the workspace interface', '');
  for (const notice of set.npm) parts.push(entry(notice, 'npm'));
  parts.push('Libraries the application links', '');
  for (const notice of set.debian) parts.push(entry(notice, 'Debian package'));
  return `${parts.join('\n').trimEnd()}\n`;
}

export interface LicenseNoticesOptions {
  /** The UI's folder, whose node_modules holds the bundled packages. */
  root: string;
  /** Where Debian keeps each package's copyright file. */
  docRoot?: string;
  debianPackages?: readonly string[];
}

export function collectNotices(
  packages: readonly string[],
  {
    root,
    docRoot = '/usr/share/doc',
    debianPackages = LINKED_DEBIAN_PACKAGES,
  }: LicenseNoticesOptions,
  versionOf?: (pkg: string) => string | null,
): NoticeSet {
  const npm: Notice[] = [];
  const missingNpm: string[] = [];
  for (const name of packages) {
    const notice = npmNotice(root, name);
    if (notice) npm.push(notice);
    else missingNpm.push(name);
  }
  const debian: Notice[] = [];
  const missingDebian: string[] = [];
  for (const pkg of debianPackages) {
    const notice = debianNotice(docRoot, pkg, versionOf);
    if (notice) debian.push(notice);
    else missingDebian.push(pkg);
  }
  return { npm, debian, missingNpm, missingDebian };
}

/** Emits licenses.txt next to index.html in every production build. */
export function licenseNotices(options: LicenseNoticesOptions): Plugin {
  return {
    name: 'parvelo-license-notices',
    apply: 'build',
    generateBundle(_output, bundle) {
      const set = collectNotices(
        packagesInBundle(bundle as unknown as Record<string, BundleOutput>),
        options,
      );
      for (const name of [...set.missingNpm, ...set.missingDebian]) {
        this.warn(`No licence notice found for ${name}; the notices say so.`);
      }
      this.emitFile({ type: 'asset', fileName: LICENSES_FILE, source: composeNotices(set) });
    },
  };
}
