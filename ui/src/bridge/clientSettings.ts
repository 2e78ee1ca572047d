import { invoke, onSettle } from './ipc';

/** The page's own settings, stored by the host as one JSON object. */
export type ClientSettings = Record<string, unknown>;

function isPlainObject(value: unknown): value is ClientSettings {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/** Never fails: missing, unreadable or malformed settings all mean "defaults". */
export async function readClientSettings(): Promise<ClientSettings> {
  try {
    const parsed: unknown = JSON.parse(await invoke<string>('config_get'));
    return isPlainObject(parsed) ? parsed : {};
  } catch {
    return {};
  }
}

export async function writeClientSettings(settings: ClientSettings): Promise<void> {
  await invoke<null>('config_set', { data: JSON.stringify(settings) });
}

// Each merge is a read-modify-write of the whole file; running two at once would let the later
// write drop the earlier one's keys. The tail never rejects, so one failed merge cannot wedge
// every merge after it.
let mergeTail: Promise<unknown> = Promise.resolve();
let settleRegistered = false;

/** Writes `partial` over the stored settings and resolves with what was written. */
export function mergeClientSettings(partial: ClientSettings): Promise<ClientSettings> {
  if (!settleRegistered) {
    settleRegistered = true;
    // A flag changed right before quitting is still being written; the window waits for it.
    onSettle(() => mergeTail);
  }
  const run = mergeTail.then(async () => {
    const merged = { ...(await readClientSettings()), ...partial };
    await writeClientSettings(merged);
    return merged;
  });
  mergeTail = run.catch(() => undefined);
  return run;
}
