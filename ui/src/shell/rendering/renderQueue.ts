// Page images wait here before they are asked of the host, so the few engine workers draw what
// the reader looks at first and never draw pages that scrolled past while waiting.
import { EngineError } from '../../bridge/engine';

/** Lower goes first. */
export const RENDER_PRIORITY = {
  /** A page of the active document inside the visible area. */
  visible: 0,
  /** A page of the active document within the look-ahead around the visible area. */
  nearby: 1,
  thumbnail: 2,
  background: 3,
} as const;

export interface RenderRequest {
  /** Read again every time the queue picks, so a waiting page can rise as it comes into view. */
  priority?: number | (() => number);
  /**
   * Order among requests of one priority, lower first; read again like the priority. Pages rank
   * by their distance from the page being read, so that page is drawn before its neighbours.
   */
  rank?: () => number;
  /** Aborting drops the request if it is still waiting. */
  signal?: AbortSignal;
  /**
   * How long the request waits before it may go out. Pages that a fast scroll carries past are
   * dropped within this time and never cost the engine anything.
   */
  settleMs?: number;
}

/** Requests that host renders at once: one per engine worker of a two-core machine. */
export const RENDERS_IN_FLIGHT = 2;

export function cancelledError(reason = 'the page left the view'): EngineError {
  return new EngineError('cancelled', reason);
}

interface Job {
  readonly seq: number;
  readonly owner: object;
  readonly due: number;
  readonly priority: () => number;
  readonly rank: () => number;
  readonly start: () => void;
  readonly cancel: (error: Error) => void;
}

const unranked = () => 0;

/**
 * A priority queue in front of the host with a fixed number of renders in flight. Ties go by
 * rank, then in the order asked. A job keeps its place until it is due; lower ones wait behind it
 * meanwhile. A page on screen is drawn alone: nothing else goes out while it is in flight, so on
 * a two-core machine it does not share the processor with a second render.
 */
export class RenderQueue {
  private readonly waiting: Job[] = [];
  private running = 0;
  private onScreen = 0;
  private seq = 0;
  private timer: ReturnType<typeof setTimeout> | null = null;

  constructor(
    private readonly inFlight = RENDERS_IN_FLIGHT,
    private readonly now: () => number = () => Date.now(),
  ) {}

  /** Jobs waiting, not yet sent. */
  get waitingCount(): number {
    return this.waiting.length;
  }

  /**
   * Runs `task` once its turn comes: when it is due and nothing waiting is more urgent. Aborting
   * `signal` before then drops it with a cancellation.
   */
  run<T>(
    owner: object,
    task: () => Promise<T>,
    options: {
      priority: () => number;
      rank?: () => number;
      settleMs?: number;
      signal?: AbortSignal;
    },
  ): Promise<T> {
    return new Promise<T>((resolve, reject) => {
      const job: Job = {
        seq: this.seq++,
        owner,
        due: this.now() + (options.settleMs ?? 0),
        priority: options.priority,
        rank: options.rank ?? unranked,
        start: () => {
          const alone = job.priority() === RENDER_PRIORITY.visible;
          this.running += 1;
          if (alone) this.onScreen += 1;
          task()
            .then(resolve, reject)
            .finally(() => {
              this.running -= 1;
              if (alone) this.onScreen -= 1;
              this.pump();
            });
        },
        cancel: reject,
      };
      if (options.signal?.aborted) {
        reject(cancelledError());
        return;
      }
      options.signal?.addEventListener('abort', () => this.drop(job, cancelledError()), {
        once: true,
      });
      this.waiting.push(job);
      this.pump();
    });
  }

  /** Drops every waiting job of `owner` (a destroyed renderer) with `error`. */
  dropOwner(owner: object, error: Error): void {
    for (const job of this.waiting.filter((waiting) => waiting.owner === owner)) {
      this.drop(job, error);
    }
  }

  private drop(job: Job, error: Error): void {
    const index = this.waiting.indexOf(job);
    if (index < 0) return;
    this.waiting.splice(index, 1);
    job.cancel(error);
  }

  private pump(): void {
    if (this.timer !== null) {
      clearTimeout(this.timer);
      this.timer = null;
    }
    while (this.running < this.inFlight && this.onScreen === 0 && this.waiting.length > 0) {
      const next = this.best();
      const wait = next.due - this.now();
      if (wait > 0) {
        this.timer = setTimeout(() => {
          this.timer = null;
          this.pump();
        }, wait);
        return;
      }
      this.waiting.splice(this.waiting.indexOf(next), 1);
      next.start();
    }
  }

  private best(): Job {
    let best = this.waiting[0] as Job;
    let bestPriority = best.priority();
    let bestRank = best.rank();
    for (const job of this.waiting) {
      const priority = job.priority();
      if (priority > bestPriority) continue;
      const rank = job.rank();
      if (priority < bestPriority || rank < bestRank || (rank === bestRank && job.seq < best.seq)) {
        best = job;
        bestPriority = priority;
        bestRank = rank;
      }
    }
    return best;
  }
}
