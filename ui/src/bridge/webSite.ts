import { openExternalUrl } from './files';

/**
 * The vendor web site whose pages open in the browser. The host does not expose its configured
 * origin to the page yet, so the built-in default lives here, in one place.
 */
export const WEB_ORIGIN = 'https://parvelo.com';

/** Opens a page of the web site ("/terms", "/privacy", …) in the system browser. */
export function openWebPage(path: string): Promise<void> {
  return openExternalUrl(`${WEB_ORIGIN}${path}`);
}
