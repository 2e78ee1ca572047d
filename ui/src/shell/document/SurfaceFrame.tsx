import { PanelHeader } from './PanelHeader';

export interface SurfaceFrameProps {
  title: string;
  onClose(): void;
}

/** A full-width tool surface: its tools fill it in; the frame lets the user leave it. */
export function SurfaceFrame({ title, onClose }: SurfaceFrameProps) {
  return (
    <section className="surface-frame" aria-label={title}>
      <PanelHeader title={title} onClose={onClose} className="surface-frame-head" />
    </section>
  );
}
