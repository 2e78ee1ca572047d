// A stand-in for the desktop host in the tool picker's tests: it keeps a settings file in memory
// and answers form-field counts the way each test asks.
import { vi } from 'vitest';

export interface FakeHost {
  /** The stored client settings, as the host would keep them. */
  settings: Record<string, unknown>;
  /** Makes every settings write fail. */
  failWrites: boolean;
  /** Answers `pdf_form_field_count` for a blob id. */
  countFields: (id: number) => Promise<unknown>;
  /** Arguments of every call of one command, in order. */
  calls: (cmd: string) => Record<string, unknown>[];
}

export function installFakeHost(): FakeHost {
  const host: FakeHost = {
    settings: {},
    failWrites: false,
    countFields: () => Promise.resolve(1),
    calls: (cmd) =>
      post.mock.calls.filter(([message]) => message.cmd === cmd).map(([message]) => message.args),
  };
  const post = vi.fn(async ({ cmd, args }: PvHostMessage): Promise<unknown> => {
    switch (cmd) {
      case 'config_get':
        return JSON.stringify(host.settings);
      case 'config_set':
        if (host.failWrites) throw new Error('The settings file could not be saved.');
        host.settings = JSON.parse(String(args.data)) as Record<string, unknown>;
        return null;
      case 'pdf_form_field_count':
        return host.countFields(Number(args.id));
      default:
        throw new Error(`unexpected command ${cmd}`);
    }
  });
  vi.stubGlobal('webkit', { messageHandlers: { pv: { postMessage: post } } });
  return host;
}

let nextBlobId = 1000;

/** A blob handle that no other test has used, so no count is known for it yet. */
export function freshBlob(): { id: number; size: number } {
  nextBlobId += 1;
  return { id: nextBlobId, size: 2048 };
}

/** A promise settled from outside, for answers that arrive when the test says so. */
export function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}
