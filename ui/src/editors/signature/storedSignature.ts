import { mergeClientSettings, readClientSettings } from '../../bridge/clientSettings';

/** The client settings key that remembers the last signature made on the pad. */
export const SIGNATURE_KEY = 'signature';

/** The remembered signature's PNG data URL, or null when there is none or it cannot be read. */
export async function readStoredSignature(): Promise<string | null> {
  const stored = (await readClientSettings())[SIGNATURE_KEY];
  return typeof stored === 'string' && stored.startsWith('data:image/') ? stored : null;
}

export function storeSignature(dataUrl: string): Promise<unknown> {
  return mergeClientSettings({ [SIGNATURE_KEY]: dataUrl });
}
