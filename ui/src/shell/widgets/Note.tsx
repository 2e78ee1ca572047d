import type { ReactNode } from 'react';
import './widgets.css';

export type NoteKind = 'info' | 'warn' | 'error' | 'ok';

export interface NoteProps {
  kind?: NoteKind;
  className?: string;
  children: ReactNode;
}

/** A message box. Errors are announced at once, the other kinds politely. */
export function Note({ kind = 'info', className, children }: NoteProps) {
  const classes = `note note-${kind}${className ? ` ${className}` : ''}`;
  if (kind === 'error') {
    return (
      <div className={classes} role="alert">
        {children}
      </div>
    );
  }
  return (
    <div className={classes} role="status" aria-live="polite">
      {children}
    </div>
  );
}
