import type { DocumentRenderer } from '../rendering';
import { Thumbnails } from '../viewer';
import { PanelHeader } from './PanelHeader';

export interface PagesPaneProps {
  renderer: DocumentRenderer;
  revision: number;
  currentPage: number;
  onChoose(pageIndex: number): void;
  onHide(): void;
}

export function PagesPane({ renderer, revision, currentPage, onChoose, onHide }: PagesPaneProps) {
  return (
    <section className="pages-pane" aria-label="Pages">
      <PanelHeader
        title="Pages"
        onClose={onHide}
        closeLabel="Hide pages"
        closeGlyph="›"
        className="pages-pane-head"
      />
      <div className="pages-pane-body">
        <Thumbnails
          renderer={renderer}
          revision={revision}
          currentPage={currentPage}
          onChoose={onChoose}
        />
      </div>
    </section>
  );
}
