// How the host refuses a call. Its answer is the structured value {kind?, message}: the sentence
// (a host command's own, or the engine's low-level cause) and, for an engine failure, the kind
// the engine named. A JSON call's promise can only reject with an Error, so WebKit hands the
// value over as that Error's message, in JSON; a byte call answers it as a JSON body.

/** A call the host refused: its sentence, and the engine's kind of failure when there is one. */
export class HostError extends Error {
  readonly kind: string | undefined;

  constructor(message: string, kind?: string, options?: ErrorOptions) {
    super(message, options);
    this.name = 'HostError';
    this.kind = kind;
  }
}

/** The refusal the host's JSON text stands for; null for any other text. */
export function parseRejection(text: string): HostError | null {
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return null;
  }
  if (typeof value !== 'object' || value === null) return null;
  const { kind, message } = value as { kind?: unknown; message?: unknown };
  if (typeof message !== 'string') return null;
  return new HostError(message, typeof kind === 'string' ? kind : undefined);
}
