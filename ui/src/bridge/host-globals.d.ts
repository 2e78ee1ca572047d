// What the desktop host injects into, and expects from, the page.

/** A command as posted to the host's "pv" script message handler. */
interface PvHostMessage {
  cmd: string;
  args: Record<string, unknown>;
}

/** The host's reply-capable message handler: each post resolves with the command's result. */
interface PvMessageHandler {
  postMessage(message: PvHostMessage): Promise<unknown>;
}

/** Entry points the host evaluates in the page. */
interface PvHostEntryPoints {
  emit(event: string, payload: unknown): void;
  /** Always returns true: the page owns the decision and destroys the window itself. */
  closeRequested(): boolean;
  /** Awaited by the host before the window goes: resolves once pending writes are done. */
  settle(): Promise<void>;
}

interface Window {
  webkit?: {
    messageHandlers?: {
      pv?: PvMessageHandler;
    };
  };
  __pvHost?: PvHostEntryPoints;
}
