/** Written into the build output by the licence generator (scripts/licenses.ts). */
export const LICENSES_URL = '/licenses.txt';

let loaded: Promise<string> | null = null;

async function fetchNotices(): Promise<string> {
  const response = await fetch(LICENSES_URL);
  // The host answers an unknown path with the start page; that is not the notices.
  const type = response.headers.get('content-type') ?? '';
  if (!response.ok || type.includes('text/html')) {
    throw new Error(`The licence notices could not be loaded (${response.status}).`);
  }
  return response.text();
}

/** The licence notices, fetched on first use and reused after; a failed fetch is tried again. */
export function loadLicenseNotices(): Promise<string> {
  if (!loaded) {
    loaded = fetchNotices();
    loaded.catch(() => {
      loaded = null;
    });
  }
  return loaded;
}

/** Tests start from a window that has not loaded the notices yet. */
export function forgetLicenseNotices(): void {
  loaded = null;
}

/** About a screenful of notices: small enough that laying one out never holds up the window. */
export const LICENSE_SECTION_CHARS = 8_000;

/**
 * The notices cut at blank lines into sections of about `size` characters (a single longer
 * paragraph stays whole). Joined again they give the text back exactly.
 */
export function licenseSections(text: string, size = LICENSE_SECTION_CHARS): string[] {
  const sections: string[] = [];
  let start = 0;
  while (start < text.length) {
    let end = text.indexOf('\n\n', start + size);
    end = end < 0 ? text.length : end + 2;
    sections.push(text.slice(start, end));
    start = end;
  }
  return sections;
}
