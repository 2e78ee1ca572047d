import { invoke, listen } from './ipc';

/** An update the host's updater found: newer than the running version. */
export interface UpdateOffer {
  version: string;
  /** The package the host offered; an install names it so the host installs exactly this. */
  url: string;
  currentVersion: string;
  notes: string | null;
  date: string | null;
}

export const FIRST_CHECK_DELAY_MS = 2_000;
export const CHECK_INTERVAL_MS = 360 * 60_000;
export const FOCUS_RECHECK_MS = 30 * 60_000;
export const SNOOZE_MS = 1440 * 60_000;

// A version installed during this run only starts at the next launch; offering it again would
// just download it twice.
let installedVersion: string | null = null;

function optionalText(value: unknown): string | null {
  return typeof value === 'string' ? value : null;
}

function asOffer(value: unknown): UpdateOffer | null {
  if (typeof value !== 'object' || value === null) return null;
  const found = value as Record<string, unknown>;
  if (typeof found.version !== 'string' || found.version === '') return null;
  if (typeof found.url !== 'string' || found.url === '') return null;
  return {
    version: found.version,
    url: found.url,
    currentVersion: optionalText(found.currentVersion) ?? '',
    notes: optionalText(found.notes),
    date: optionalText(found.date),
  };
}

/**
 * The update on offer, or null when the feed offers nothing newer. Rejects when the check
 * itself fails (network, feed, server): that is not the same as being up to date.
 */
export async function checkForUpdate(): Promise<UpdateOffer | null> {
  const offer = asOffer(await invoke<unknown>('update_check'));
  return offer && offer.version !== installedVersion ? offer : null;
}

/**
 * The share of the download done, from the host's "update-progress" payload. Without a known
 * total there is nothing to report until the download finishes.
 */
export function progressFraction(payload: unknown): number | null {
  if (typeof payload !== 'object' || payload === null) return null;
  const { downloaded, total } = payload as Record<string, unknown>;
  if (typeof downloaded !== 'number' || typeof total !== 'number') return null;
  if (!(total > 0) || !Number.isFinite(downloaded)) return null;
  return Math.min(1, Math.max(0, downloaded / total));
}

/**
 * Downloads, verifies and installs the offered update, reporting progress from 0 to 1. Rejects
 * when the download, the signature check or the installation fails. The caller restarts.
 */
export async function installUpdate(
  offer: UpdateOffer,
  onProgress?: (fraction: number) => void,
): Promise<void> {
  const stop = listen<unknown>('update-progress', (payload) => {
    const fraction = progressFraction(payload);
    if (fraction !== null) onProgress?.(fraction);
  });
  try {
    await invoke<null>('update_install', { version: offer.version, url: offer.url });
  } finally {
    stop();
  }
  installedVersion = offer.version;
  onProgress?.(1);
}

/** Re-executes the app; the process ends, so this normally never resolves into anything seen. */
export async function restartApp(): Promise<void> {
  await invoke<null>('app_restart');
}

/** Tests start every case from a run with nothing installed. */
export function forgetInstalledUpdate(): void {
  installedVersion = null;
}

// ---- The update bar's state: automatic checks, snooze and the one install it runs ----

export interface UpdateBarState {
  /** What the latest finished check found. */
  offer: UpdateOffer | null;
  /** When the latest check started, or null before the first. */
  lastCheckStart: number | null;
  /** The version the user put off with "Later", and when. */
  snooze: { version: string; at: number } | null;
  busy: boolean;
  /** Install progress from 0 to 1. */
  progress: number;
  /** The version being installed while busy. */
  installing: string | null;
}

export const INITIAL_UPDATE_BAR_STATE: UpdateBarState = {
  offer: null,
  lastCheckStart: null,
  snooze: null,
  busy: false,
  progress: 0,
  installing: null,
};

export function isSnoozed(state: UpdateBarState, now: number): boolean {
  const { offer, snooze } = state;
  return (
    offer !== null &&
    snooze !== null &&
    snooze.version === offer.version &&
    now - snooze.at < SNOOZE_MS
  );
}

/** The bar shows an offer that is not snoozed; a newer version than the snoozed one shows at once. */
export function isUpdateBarVisible(state: UpdateBarState, now: number): boolean {
  return state.offer !== null && !isSnoozed(state, now);
}

export interface UpdateOperations {
  check(): Promise<UpdateOffer | null>;
  install(offer: UpdateOffer, onProgress: (fraction: number) => void): Promise<void>;
}

/**
 * The update bar's model, kept apart from React so its timing can be driven by a fake clock.
 * Nothing in it is stored: a restart forgets the snooze and checks again two seconds in.
 */
export class UpdateBarModel {
  private state: UpdateBarState = INITIAL_UPDATE_BAR_STATE;
  private readonly listeners = new Set<() => void>();
  private snoozeTimer: ReturnType<typeof setTimeout> | undefined;

  constructor(private readonly operations: UpdateOperations) {}

  getState = (): UpdateBarState => this.state;

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => {
      this.listeners.delete(listener);
    };
  };

  private set(change: Partial<UpdateBarState>): void {
    this.state = { ...this.state, ...change };
    for (const listener of [...this.listeners]) listener();
  }

  /** Starts the automatic checks; the returned function stops them. */
  start(target: Window = window): () => void {
    const first = setTimeout(() => void this.check(), FIRST_CHECK_DELAY_MS);
    const repeat = setInterval(() => void this.check(), CHECK_INTERVAL_MS);
    const onFocus = () => {
      const { lastCheckStart } = this.state;
      // Before the first check the two-second one is about to run anyway.
      if (lastCheckStart !== null && Date.now() - lastCheckStart >= FOCUS_RECHECK_MS) {
        void this.check();
      }
    };
    target.addEventListener('focus', onFocus);
    return () => {
      clearTimeout(first);
      clearInterval(repeat);
      clearTimeout(this.snoozeTimer);
      target.removeEventListener('focus', onFocus);
    };
  }

  /**
   * Overlapping checks each replace the offer when they finish, so the later finisher wins; one
   * that finds nothing hides the bar, even during an install. The bar says nothing of a failed
   * check: it offers nothing then.
   */
  async check(): Promise<void> {
    this.set({ lastCheckStart: Date.now() });
    const offer = await this.operations.check().catch(() => null);
    this.set({ offer });
  }

  later(): void {
    const { offer } = this.state;
    if (!offer) return;
    this.set({ snooze: { version: offer.version, at: Date.now() } });
    // Redraw when the snooze runs out, even if no check comes in between.
    clearTimeout(this.snoozeTimer);
    this.snoozeTimer = setTimeout(() => this.set({}), SNOOZE_MS);
  }

  /**
   * Installs the offer unless an install is running. Resolves true once installed; a failure
   * shows the offer again, silently.
   */
  async updateNow(): Promise<boolean> {
    const { offer, busy } = this.state;
    if (busy || !offer) return false;
    this.set({ busy: true, progress: 0, installing: offer.version });
    try {
      await this.operations.install(offer, (progress) => this.set({ progress }));
    } catch {
      this.set({ busy: false, progress: 0, installing: null });
      return false;
    }
    // Installed: it starts with the next launch, so there is nothing left to offer.
    this.set({ busy: false, installing: null, offer: null });
    return true;
  }
}
