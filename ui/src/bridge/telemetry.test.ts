import { beforeEach, describe, expect, it, vi } from 'vitest';
import {
  runDailyCheck,
  setUsageSharing,
  TELEMETRY_INTERVAL_MS,
  TELEMETRY_KEY,
  TELEMETRY_LAST_KEY,
  usageSharingAllowed,
} from './telemetry';

const HOUR = 60 * 60 * 1000;
const NOW = Date.UTC(2025, 2, 14, 9, 30);

let post: ReturnType<typeof vi.fn<(message: PvHostMessage) => Promise<unknown>>>;
/** The stamp stored at the moment each ping went out. */
let stampAtPing: (string | null)[];

const pings = () => post.mock.calls.filter(([message]) => message.cmd === 'send_telemetry_ping');

beforeEach(() => {
  localStorage.clear();
  stampAtPing = [];
  post = vi.fn(async ({ cmd }: PvHostMessage) => {
    if (cmd === 'send_telemetry_ping') stampAtPing.push(localStorage.getItem(TELEMETRY_LAST_KEY));
    return null;
  });
  vi.stubGlobal('webkit', { messageHandlers: { pv: { postMessage: post } } });
});

describe('daily check', () => {
  it('waits a whole day: 1440 × 60 × 1000 ms', () => {
    expect(TELEMETRY_INTERVAL_MS).toBe(86_400_000);
  });

  it.each([
    { case: 'nothing stored (first start)', last: null, sends: true },
    { case: 'a ping 23 hours ago', last: String(NOW - 23 * HOUR), sends: false },
    { case: 'a ping 25 hours ago', last: String(NOW - 25 * HOUR), sends: true },
    { case: 'a ping exactly a day ago', last: String(NOW - 24 * HOUR), sends: true },
    { case: 'a ping a moment short of a day ago', last: String(NOW - 24 * HOUR + 1), sends: false },
    { case: 'a stamp an hour in the future', last: String(NOW + HOUR), sends: false },
    { case: 'a stamp 23 hours in the future', last: String(NOW + 23 * HOUR), sends: false },
    { case: 'a stamp 30 hours in the future', last: String(NOW + 30 * HOUR), sends: false },
    { case: 'a stamp that is not a number', last: 'yesterday', sends: true },
    { case: 'a stamp with trailing text', last: `${NOW - HOUR}ms`, sends: true },
    { case: 'an empty stamp', last: '', sends: true },
  ])('with $case sends: $sends', ({ last, sends }) => {
    if (last !== null) localStorage.setItem(TELEMETRY_LAST_KEY, last);

    expect(runDailyCheck(NOW)).toBe(sends);

    expect(pings()).toHaveLength(sends ? 1 : 0);
    expect(localStorage.getItem(TELEMETRY_LAST_KEY)).toBe(sends ? String(NOW) : last);
  });

  it('writes the stamp before the ping goes out, and sends no arguments', () => {
    runDailyCheck(NOW);
    expect(stampAtPing).toEqual([String(NOW)]);
    expect(pings()[0]?.[0].args).toEqual({});
  });

  it('lets a future stamp through once the clock has passed it by a day', () => {
    localStorage.setItem(TELEMETRY_LAST_KEY, String(NOW + HOUR));
    expect(runDailyCheck(NOW + 24 * HOUR)).toBe(false);
    expect(runDailyCheck(NOW + 25 * HOUR)).toBe(true);
  });

  it('sends at most once however often it runs within the day', () => {
    runDailyCheck(NOW);
    runDailyCheck(NOW + HOUR);
    runDailyCheck(NOW + 23 * HOUR);
    expect(pings()).toHaveLength(1);
  });

  it('ignores a ping that fails and does not retry it the same day', async () => {
    post.mockRejectedValue('Could not reach the server.');
    expect(runDailyCheck(NOW)).toBe(true);
    await Promise.resolve();
    expect(runDailyCheck(NOW + HOUR)).toBe(false);
    expect(localStorage.getItem(TELEMETRY_LAST_KEY)).toBe(String(NOW));
  });

  it('behaves as sharing on and no earlier ping when storage cannot be read', () => {
    localStorage.setItem(TELEMETRY_KEY, 'off');
    vi.spyOn(Storage.prototype, 'getItem').mockImplementation(() => {
      throw new Error('storage is not available');
    });
    expect(usageSharingAllowed()).toBe(true);
    expect(runDailyCheck(NOW)).toBe(true);
  });
});

describe('usage sharing switch', () => {
  it.each([
    { stored: null, allowed: true },
    { stored: 'on', allowed: true },
    { stored: 'off', allowed: false },
    { stored: 'OFF', allowed: true },
    { stored: 'no', allowed: true },
  ])('"pv:telemetry" holding $stored allows sharing: $allowed', ({ stored, allowed }) => {
    if (stored !== null) localStorage.setItem(TELEMETRY_KEY, stored);
    expect(usageSharingAllowed()).toBe(allowed);
    expect(runDailyCheck(NOW)).toBe(allowed);
    expect(pings()).toHaveLength(allowed ? 1 : 0);
  });

  it('turning sharing off and on again within a day sends no second ping', () => {
    runDailyCheck(NOW);
    setUsageSharing(false, NOW + HOUR);
    expect(localStorage.getItem(TELEMETRY_KEY)).toBe('off');
    setUsageSharing(true, NOW + 2 * HOUR);
    expect(localStorage.getItem(TELEMETRY_KEY)).toBe('on');
    expect(pings()).toHaveLength(1);
  });

  it('turning sharing on after more than a day off sends a ping at once', () => {
    runDailyCheck(NOW);
    setUsageSharing(false, NOW + HOUR);
    expect(runDailyCheck(NOW + 30 * HOUR)).toBe(false);
    setUsageSharing(true, NOW + 30 * HOUR);
    expect(pings()).toHaveLength(2);
    expect(localStorage.getItem(TELEMETRY_LAST_KEY)).toBe(String(NOW + 30 * HOUR));
  });

  it('turning sharing off sends nothing', () => {
    setUsageSharing(false, NOW);
    expect(pings()).toHaveLength(0);
    expect(localStorage.getItem(TELEMETRY_LAST_KEY)).toBeNull();
  });
});
