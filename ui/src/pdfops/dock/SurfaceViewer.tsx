import { PageViewer, type PageViewerProps } from '../../shell/viewer';
import type { PageSurfaceProps } from '../../tools/descriptor';

export interface SurfaceViewerProps {
  surface: PageSurfaceProps;
  overlay: PageViewerProps['overlay'];
}

/** An editor's viewer column: the shell's viewer with the editor's overlay on every page. */
export function SurfaceViewer({ surface, overlay }: SurfaceViewerProps) {
  const { doc } = surface;
  return (
    <div className="plain-view">
      <PageViewer
        renderer={doc.renderer}
        revision={doc.rev}
        zoom={surface.zoom}
        scrollTarget={surface.scrollTarget}
        onScrolled={() => surface.onScrollTarget(null)}
        onCurrentPage={surface.onCurrentPage}
        onPageCount={surface.onPageCount}
        isXfa={doc.isXfa}
        overlay={overlay}
      />
    </div>
  );
}
