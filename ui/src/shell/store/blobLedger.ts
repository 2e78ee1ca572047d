// Who still needs which blob. Every version of a document is a host blob; one is released only
// when no record, prompt or operation in flight uses it any more.
import { releaseBlob, logFailure, type BlobHandle } from '../../bridge';

export class BlobLedger {
  // Blobs that an operation in flight still reads, with how many operations read each.
  private readonly inFlight = new Map<number, number>();

  /** `inUse` says whether a record or prompt still refers to a blob id. */
  constructor(private readonly inUse: (id: number) => boolean) {}

  hold(handle: BlobHandle): void {
    this.inFlight.set(handle.id, (this.inFlight.get(handle.id) ?? 0) + 1);
  }

  unhold(handle: BlobHandle): void {
    const count = (this.inFlight.get(handle.id) ?? 1) - 1;
    if (count > 0) this.inFlight.set(handle.id, count);
    else this.inFlight.delete(handle.id);
  }

  isReferenced(id: number): boolean {
    return this.inFlight.has(id) || this.inUse(id);
  }

  /** Releases the given blobs that nothing uses any more, each once. */
  drop(handles: readonly BlobHandle[]): void {
    const released = new Set<number>();
    for (const handle of handles) {
      if (released.has(handle.id) || this.isReferenced(handle.id)) continue;
      released.add(handle.id);
      releaseBlob(handle).catch(logFailure);
    }
  }
}
