import { useCallback, useEffect, useRef, useState, type ReactNode } from 'react';
import './widgets.css';

export interface BusyButtonProps {
  busy: boolean;
  disabled?: boolean;
  onClick(): void;
  className?: string;
  title?: string;
  children: ReactNode;
}

/** A page's primary action: disabled while busy or when told, with a spinner while busy. */
export function BusyButton({
  busy,
  disabled,
  onClick,
  className,
  title,
  children,
}: BusyButtonProps) {
  return (
    <button
      type="button"
      className={`button button-primary busy-button${className ? ` ${className}` : ''}`}
      disabled={busy || disabled}
      aria-busy={busy || undefined}
      title={title}
      onClick={onClick}
    >
      {busy && <span className="spinner" aria-hidden="true" />}
      {children}
    </button>
  );
}

/**
 * Busy while one wrapped operation runs. `run` does nothing while busy and resolves with the
 * operation's result (undefined if it did not start); after unmount no state changes.
 */
export function useBusy(): [
  busy: boolean,
  run: <T>(operation: () => Promise<T>) => Promise<T | undefined>,
] {
  const [busy, setBusy] = useState(false);
  const running = useRef(false);
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  const run = useCallback(async <T,>(operation: () => Promise<T>): Promise<T | undefined> => {
    if (running.current) return undefined;
    running.current = true;
    setBusy(true);
    try {
      return await operation();
    } finally {
      running.current = false;
      if (mounted.current) setBusy(false);
    }
  }, []);

  return [busy, run];
}
