// Test support: what a stand-in host throws so that the page sees what the real host sends.
import { HostError } from './hostError';

/** The Error a JSON call's promise rejects with when the host refuses it. */
export function hostRefusal(message: string, kind?: string): Error {
  return new Error(JSON.stringify(kind === undefined ? { message } : { kind, message }));
}

/** What `invoke` and `invokeBytes` throw for that refusal, for tests that stand in for them. */
export function invokeRefusal(message: string, kind?: string): HostError {
  return new HostError(message, kind);
}
