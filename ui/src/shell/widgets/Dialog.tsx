import { useEffect, useLayoutEffect, useRef, type ReactNode } from 'react';
import { createPortal } from 'react-dom';
import './widgets.css';

export interface DialogProps {
  /** The dialog's accessible label. */
  label: string;
  onClose(): void;
  /** Escape and a press on the backdrop close the dialog only while this is true. */
  closable?: boolean;
  className?: string;
  children: ReactNode;
}

const FOCUSABLE = [
  'a[href]',
  'button:not([disabled])',
  'select:not([disabled])',
  'textarea:not([disabled])',
  'input:not([disabled]):not([type="hidden"])',
  '[tabindex]:not([tabindex="-1"])',
].join(',');

/** Hidden by an attribute or by style, on the element or between it and the dialog. */
function isShown(element: HTMLElement, root: HTMLElement): boolean {
  if (getComputedStyle(element).visibility === 'hidden') return false;
  for (let node: HTMLElement | null = element; node; node = node.parentElement) {
    if (node.hidden || getComputedStyle(node).display === 'none') return false;
    if (node === root) break;
  }
  return true;
}

/** The dialog's focusable elements in document order: the visible ones plus the focused one. */
export function focusableIn(root: HTMLElement): HTMLElement[] {
  const focused = document.activeElement;
  return Array.from(root.querySelectorAll<HTMLElement>(FOCUSABLE)).filter(
    (element) => element === focused || isShown(element, root),
  );
}

// Open dialogs, innermost last: only the innermost one handles keys.
const openDialogs: HTMLElement[] = [];

/**
 * A modal dialog over a backdrop. Focus moves in on opening, stays inside while it is open and
 * goes back where it was on closing.
 */
export function Dialog({ label, onClose, closable = true, className, children }: DialogProps) {
  const dialogRef = useRef<HTMLDivElement>(null);
  // The latest props, for listeners installed once.
  const latest = useRef({ onClose, closable });
  latest.current = { onClose, closable };

  useLayoutEffect(() => {
    const dialog = dialogRef.current;
    if (!dialog) return;
    const previous = document.activeElement;
    openDialogs.push(dialog);
    (focusableIn(dialog)[0] ?? dialog).focus();
    return () => {
      const index = openDialogs.indexOf(dialog);
      if (index >= 0) openDialogs.splice(index, 1);
      if (previous instanceof HTMLElement && previous.isConnected) previous.focus();
    };
  }, []);

  useEffect(() => {
    const dialog = dialogRef.current;
    if (!dialog) return;
    const onKeyDown = (event: KeyboardEvent) => {
      if (openDialogs[openDialogs.length - 1] !== dialog) return;
      if (event.key === 'Escape') {
        if (!latest.current.closable) return;
        event.preventDefault();
        event.stopPropagation();
        latest.current.onClose();
      } else if (event.key === 'Tab') {
        event.preventDefault();
        moveFocus(dialog, event.shiftKey ? -1 : 1);
      }
    };
    // Capture on the window: the dialog decides before anything else hears the key, and also sees
    // Tab while focus is outside it.
    window.addEventListener('keydown', onKeyDown, true);
    return () => window.removeEventListener('keydown', onKeyDown, true);
  }, []);

  return createPortal(
    <div
      className="dialog-backdrop"
      onMouseDown={(event) => {
        if (event.target === event.currentTarget && latest.current.closable) onClose();
      }}
    >
      <div
        ref={dialogRef}
        className={className ? `dialog ${className}` : 'dialog'}
        role="dialog"
        aria-modal="true"
        aria-label={label}
        tabIndex={-1}
      >
        {children}
      </div>
    </div>,
    document.body,
  );
}

/** Tab (step 1) or Shift+Tab (step −1) inside the dialog, wrapping at either end. */
function moveFocus(dialog: HTMLElement, step: 1 | -1): void {
  const elements = focusableIn(dialog);
  if (elements.length === 0) return;
  const first = elements[0] as HTMLElement;
  const last = elements[elements.length - 1] as HTMLElement;
  const index = elements.indexOf(document.activeElement as HTMLElement);
  if (index < 0) {
    (step === 1 ? first : last).focus();
  } else {
    const next = index + step;
    (next < 0 ? last : next >= elements.length ? first : (elements[next] as HTMLElement)).focus();
  }
}
