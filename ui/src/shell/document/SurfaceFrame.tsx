export interface SurfaceFrameProps {
  title: string;
  onClose(): void;
}

/** A full-width tool surface: its tools fill it in; the frame lets the user leave it. */
export function SurfaceFrame({ title, onClose }: SurfaceFrameProps) {
  return (
    <section className="surface-frame" aria-label={title}>
      <header className="surface-frame-head">
        <h2>{title}</h2>
        <button
          type="button"
          className="rail-panel-close"
          title="Close"
          aria-label="Close"
          onClick={onClose}
        >
          ✕
        </button>
      </header>
    </section>
  );
}
