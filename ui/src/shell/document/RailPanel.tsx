import type { ReactNode } from 'react';
import { PanelHeader } from './PanelHeader';

export interface RailPanelProps {
  title: string;
  onClose(): void;
  children?: ReactNode;
  footer?: ReactNode;
}

/** The frame of a panel in the right-hand rail: the tool's name, a close button, its body. */
export function RailPanel({ title, onClose, children, footer }: RailPanelProps) {
  return (
    <section className="rail-panel" aria-label={title}>
      <PanelHeader title={title} onClose={onClose} />
      <div className="rail-panel-body">{children}</div>
      {footer && <p className="rail-panel-fine">{footer}</p>}
    </section>
  );
}
