import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  CHECK_INTERVAL_MS,
  checkForUpdate,
  FIRST_CHECK_DELAY_MS,
  FOCUS_RECHECK_MS,
  forgetInstalledUpdate,
  installUpdate,
  isUpdateBarVisible,
  progressFraction,
  restartApp,
  SNOOZE_MS,
  UpdateBarModel,
  type UpdateOffer,
  type UpdateOperations,
} from './updates';

const MINUTE = 60_000;
const HOUR = 60 * MINUTE;

const packageUrl = (version: string) => `https://dl.example.test/pdf/${version}/parvelo-pdf`;

function offerOf(version: string): UpdateOffer {
  return { version, url: packageUrl(version), currentVersion: '1.2.8', notes: null, date: null };
}

/** A promise with its settle functions, for operations the test finishes by hand. */
function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

async function settle() {
  for (let i = 0; i < 5; i++) await Promise.resolve();
}

describe('host operations', () => {
  let post: ReturnType<typeof vi.fn<(message: PvHostMessage) => Promise<unknown>>>;
  const sent = () => post.mock.calls.map(([message]) => message.cmd);

  beforeEach(() => {
    forgetInstalledUpdate();
    post = vi.fn(async () => null);
    vi.stubGlobal('webkit', { messageHandlers: { pv: { postMessage: post } } });
  });

  it.each([
    { payload: { downloaded: 0, total: 200 }, fraction: 0 },
    { payload: { downloaded: 50, total: 200 }, fraction: 0.25 },
    { payload: { downloaded: 250, total: 200 }, fraction: 1 },
    { payload: { downloaded: 50, total: 0 }, fraction: null },
    { payload: { downloaded: 50 }, fraction: null },
    { payload: { downloaded: '50', total: 200 }, fraction: null },
    { payload: null, fraction: null },
  ])('progress $payload reports $fraction', ({ payload, fraction }) => {
    expect(progressFraction(payload)).toBe(fraction);
  });

  it.each([
    {
      answer: {
        version: '1.3.0',
        url: packageUrl('1.3.0'),
        currentVersion: '1.2.8',
        notes: 'Fixes',
        date: '2025-03-01',
      },
    },
    { answer: { version: '1.3.0', url: packageUrl('1.3.0') } },
  ])('a check answering $answer offers its version and package', async ({ answer }) => {
    post.mockResolvedValue(answer);
    const offer = await checkForUpdate();
    expect(offer).toMatchObject({ version: '1.3.0', url: packageUrl('1.3.0') });
    expect(sent()).toEqual(['update_check']);
  });

  it.each([
    { case: 'no update', reply: () => Promise.resolve(null) },
    { case: 'an answer without a version', reply: () => Promise.resolve({ notes: 'x' }) },
    { case: 'an answer without a package', reply: () => Promise.resolve({ version: '1.3.0' }) },
  ])('$case gives no offer', async ({ reply }) => {
    post.mockImplementation(reply);
    await expect(checkForUpdate()).resolves.toBeNull();
  });

  it('rejects with the host’s sentence when the check fails: that is not “up to date”', async () => {
    post.mockImplementation(() => Promise.reject('Could not check for updates.'));
    await expect(checkForUpdate()).rejects.toThrow('Could not check for updates.');
  });

  it('installs exactly the offered version and package', async () => {
    await installUpdate(offerOf('1.3.0'));
    expect(post.mock.calls.map(([message]) => message)).toEqual([
      { cmd: 'update_install', args: { version: '1.3.0', url: packageUrl('1.3.0') } },
    ]);
  });

  it('reports the download’s progress, then 100 % when installed', async () => {
    const install = deferred<null>();
    post.mockImplementation(({ cmd }) =>
      cmd === 'update_install' ? install.promise : Promise.resolve(null),
    );
    const progress = vi.fn();

    const done = installUpdate(offerOf('1.3.0'), progress);
    window.__pvHost?.emit('update-progress', { downloaded: 100, total: 400 });
    window.__pvHost?.emit('update-progress', { downloaded: 300, total: 400 });
    install.resolve(null);
    await done;

    expect(progress.mock.calls).toEqual([[0.25], [0.75], [1]]);
    expect(sent()).toEqual(['update_install']);
    // The listener is gone with the install.
    window.__pvHost?.emit('update-progress', { downloaded: 400, total: 400 });
    expect(progress).toHaveBeenCalledTimes(3);
  });

  it('reports nothing before the end when the download’s length is unknown', async () => {
    const install = deferred<null>();
    post.mockImplementation(() => install.promise);
    const progress = vi.fn();

    const done = installUpdate(offerOf('1.3.0'), progress);
    window.__pvHost?.emit('update-progress', { downloaded: 100, total: 0 });
    expect(progress).not.toHaveBeenCalled();
    install.resolve(null);
    await done;
    expect(progress.mock.calls).toEqual([[1]]);
  });

  it('rejects a failed install without reporting the end, and offers the version again', async () => {
    post.mockImplementation(({ cmd }) =>
      cmd === 'update_install'
        ? Promise.reject('The update’s signature is not valid.')
        : Promise.resolve(offerOf('1.3.0')),
    );
    const progress = vi.fn();
    await expect(installUpdate(offerOf('1.3.0'), progress)).rejects.toThrow(
      'The update’s signature is not valid.',
    );
    expect(progress).not.toHaveBeenCalled();
    expect((await checkForUpdate())?.version).toBe('1.3.0');
  });

  it('offers nothing more for a version installed in this run, but does offer a newer one', async () => {
    let feed = '1.3.0';
    post.mockImplementation(async ({ cmd }) => (cmd === 'update_check' ? offerOf(feed) : null));
    await installUpdate(offerOf('1.3.0'));
    await expect(checkForUpdate()).resolves.toBeNull();
    feed = '1.3.1';
    expect((await checkForUpdate())?.version).toBe('1.3.1');
  });

  it('restarts through the host', async () => {
    await restartApp();
    expect(sent()).toEqual(['app_restart']);
  });
});

describe('update bar model', () => {
  let feed: string | null;
  let operations: { check: ReturnType<typeof vi.fn>; install: ReturnType<typeof vi.fn> };
  let model: UpdateBarModel;
  let stop: () => void;

  const visible = () => isUpdateBarVisible(model.getState(), Date.now());

  async function advance(ms: number) {
    await vi.advanceTimersByTimeAsync(ms);
    await settle();
  }

  beforeEach(() => {
    vi.useFakeTimers();
    feed = '1.3.0';
    operations = {
      check: vi.fn(async () => (feed ? offerOf(feed) : null)),
      install: vi.fn(async () => {}),
    };
    model = new UpdateBarModel(operations as unknown as UpdateOperations);
    stop = model.start();
  });

  afterEach(() => {
    stop();
    vi.useRealTimers();
  });

  it('uses the fixed intervals', () => {
    expect([FIRST_CHECK_DELAY_MS, CHECK_INTERVAL_MS, FOCUS_RECHECK_MS, SNOOZE_MS]).toEqual([
      2_000, 21_600_000, 1_800_000, 86_400_000,
    ]);
  });

  it('checks 2 s after it starts, then every 6 hours', async () => {
    await advance(1_999);
    expect(operations.check).not.toHaveBeenCalled();
    expect(visible()).toBe(false);
    await advance(1);
    expect(operations.check).toHaveBeenCalledTimes(1);
    expect(visible()).toBe(true);

    await advance(6 * HOUR - 2_001);
    expect(operations.check).toHaveBeenCalledTimes(1);
    await advance(1);
    expect(operations.check).toHaveBeenCalledTimes(2);
    await advance(6 * HOUR);
    expect(operations.check).toHaveBeenCalledTimes(3);
  });

  it('hides a showing bar when a later check finds nothing', async () => {
    await advance(FIRST_CHECK_DELAY_MS);
    expect(visible()).toBe(true);
    feed = null;
    await advance(CHECK_INTERVAL_MS);
    expect(visible()).toBe(false);
  });

  it('offers nothing, silently, after a failed check', async () => {
    await advance(FIRST_CHECK_DELAY_MS);
    expect(visible()).toBe(true);
    operations.check.mockRejectedValue(new Error('Could not check for updates.'));
    await advance(CHECK_INTERVAL_MS);
    expect(operations.check).toHaveBeenCalledTimes(2);
    expect(visible()).toBe(false);
  });

  it('re-checks on focus only once 30 minutes have passed since the last check started', async () => {
    // No network at start: nothing found.
    feed = null;
    window.dispatchEvent(new Event('focus'));
    await settle();
    expect(operations.check).not.toHaveBeenCalled();

    await advance(FIRST_CHECK_DELAY_MS);
    expect(operations.check).toHaveBeenCalledTimes(1);
    expect(visible()).toBe(false);

    await advance(29 * MINUTE);
    window.dispatchEvent(new Event('focus'));
    await settle();
    expect(operations.check).toHaveBeenCalledTimes(1);

    feed = '1.3.0';
    await advance(MINUTE);
    window.dispatchEvent(new Event('focus'));
    await settle();
    expect(operations.check).toHaveBeenCalledTimes(2);
    expect(visible()).toBe(true);

    // The focus check counts as the last check.
    window.dispatchEvent(new Event('focus'));
    await settle();
    expect(operations.check).toHaveBeenCalledTimes(2);
  });

  it('keeps a version put off with "Later" hidden for 24 hours, across 6-hourly checks', async () => {
    await advance(FIRST_CHECK_DELAY_MS);
    model.later();
    expect(visible()).toBe(false);

    await advance(3 * CHECK_INTERVAL_MS);
    expect(operations.check).toHaveBeenCalledTimes(4);
    expect(visible()).toBe(false);

    const changes = vi.fn();
    model.subscribe(changes);
    await advance(SNOOZE_MS - 3 * CHECK_INTERVAL_MS - 1);
    expect(visible()).toBe(false);
    changes.mockClear();
    await advance(1);
    // The bar comes back by itself when the snooze runs out.
    expect(changes).toHaveBeenCalled();
    expect(visible()).toBe(true);
  });

  it('shows a newer version at once despite the snooze of an older one', async () => {
    await advance(FIRST_CHECK_DELAY_MS);
    model.later();
    feed = '1.3.1';
    await advance(CHECK_INTERVAL_MS);
    expect(visible()).toBe(true);
    expect(model.getState().offer?.version).toBe('1.3.1');
  });

  it('installs with progress, and runs one install at a time', async () => {
    await advance(FIRST_CHECK_DELAY_MS);
    const install = deferred<void>();
    let report!: (fraction: number) => void;
    operations.install.mockImplementation((_offer: UpdateOffer, onProgress) => {
      report = onProgress;
      return install.promise;
    });

    const first = model.updateNow();
    expect(model.getState()).toMatchObject({ busy: true, progress: 0, installing: '1.3.0' });
    report(0.4);
    expect(model.getState().progress).toBe(0.4);
    await expect(model.updateNow()).resolves.toBe(false);
    expect(operations.install).toHaveBeenCalledTimes(1);

    install.resolve();
    await expect(first).resolves.toBe(true);
    expect(model.getState().busy).toBe(false);
    expect(visible()).toBe(false);
  });

  it('shows the offer again, silently, when the install fails', async () => {
    await advance(FIRST_CHECK_DELAY_MS);
    operations.install.mockRejectedValue(new Error('bad signature'));
    await expect(model.updateNow()).resolves.toBe(false);
    expect(model.getState()).toMatchObject({ busy: false, progress: 0 });
    expect(visible()).toBe(true);
  });

  it('lets a check that finds nothing hide the bar while an install goes on', async () => {
    await advance(FIRST_CHECK_DELAY_MS);
    const install = deferred<void>();
    operations.install.mockReturnValue(install.promise);
    const running = model.updateNow();
    feed = null;
    await advance(CHECK_INTERVAL_MS);
    expect(model.getState().busy).toBe(true);
    expect(visible()).toBe(false);
    install.resolve();
    await running;
  });

  it('stops checking once stopped', async () => {
    stop();
    await advance(CHECK_INTERVAL_MS * 2);
    window.dispatchEvent(new Event('focus'));
    expect(operations.check).not.toHaveBeenCalled();
  });
});
