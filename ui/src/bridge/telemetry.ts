import { invoke } from './ipc';

export const TELEMETRY_KEY = 'pv:telemetry';
export const TELEMETRY_LAST_KEY = 'pv:telemetry-last';
/** At most one ping a day. */
export const TELEMETRY_INTERVAL_MS = 1440 * 60 * 1000;

// Storage that cannot be read counts as sharing on and no earlier ping.
function read(key: string): string | null {
  try {
    return window.localStorage.getItem(key);
  } catch {
    return null;
  }
}

function write(key: string, value: string): void {
  try {
    window.localStorage.setItem(key, value);
  } catch {
    // Nothing to do: the check simply runs again next time.
  }
}

export function usageSharingAllowed(): boolean {
  return read(TELEMETRY_KEY) !== 'off';
}

/**
 * Sends the anonymous usage ping when sharing is on and the last one started a day ago or more.
 * The time stamp goes down before the ping, so a failed ping is not retried the same day.
 * Returns whether a ping was started.
 */
export function runDailyCheck(now: number = Date.now()): boolean {
  if (!usageSharingAllowed()) return false;
  // A missing stamp is 0 and a stamp that is not a number is NaN: both let the ping through.
  // A stamp in the future (the clock went back) holds pings off until a day after it.
  const last = Number(read(TELEMETRY_LAST_KEY) ?? 0);
  if (now - last < TELEMETRY_INTERVAL_MS) return false;
  write(TELEMETRY_LAST_KEY, String(now));
  invoke<null>('send_telemetry_ping').catch(() => {
    // The ping is best effort and never troubles the user.
  });
  return true;
}

/** Turning sharing on lets the daily check run at once; the daily limit still holds. */
export function setUsageSharing(on: boolean, now: number = Date.now()): void {
  write(TELEMETRY_KEY, on ? 'on' : 'off');
  if (on) runDailyCheck(now);
}
