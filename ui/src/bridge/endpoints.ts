import { openExternalUrl } from './files';
import { invoke } from './ipc';

/**
 * The vendor's servers as the host is configured (its PV_API_BASE and PV_WEB_ORIGIN): the page
 * keeps no copy of its own, so one setting moves the app and the page together.
 */
export interface Endpoints {
  /** The API base; it ends in "/api" and the API's paths are appended to it. */
  apiBase: string;
  /** The web site whose pages open in the browser. */
  webOrigin: string;
}

let asked: Promise<Endpoints> | null = null;

function asEndpoints(value: unknown): Endpoints {
  const found = (typeof value === 'object' && value !== null ? value : {}) as Record<
    string,
    unknown
  >;
  if (typeof found.apiBase !== 'string' || typeof found.webOrigin !== 'string') {
    throw new Error('The host did not name its servers.');
  }
  return { apiBase: found.apiBase, webOrigin: found.webOrigin };
}

/** Asks the host once; a failed answer is asked again next time. */
export function hostEndpoints(): Promise<Endpoints> {
  if (!asked) {
    asked = invoke<unknown>('app_endpoints').then(asEndpoints);
    asked.catch(() => {
      asked = null;
    });
  }
  return asked;
}

/** The address of an API path such as "/public/telemetry/ping". */
export async function apiAddress(path: string): Promise<string> {
  return `${(await hostEndpoints()).apiBase}${path}`;
}

/** Opens a page of the web site ("/terms", "/privacy", …) in the system browser. */
export async function openWebPage(path: string): Promise<void> {
  return openExternalUrl(`${(await hostEndpoints()).webOrigin}${path}`);
}

/** Tests start each case with nothing asked yet. */
export function forgetEndpoints(): void {
  asked = null;
}
