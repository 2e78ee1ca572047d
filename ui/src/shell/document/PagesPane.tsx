import type { DocumentRenderer } from '../rendering';
import { Thumbnails } from '../viewer';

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
      <header className="pages-pane-head">
        <h2>Pages</h2>
        <button
          type="button"
          className="rail-panel-close"
          title="Hide pages"
          aria-label="Hide pages"
          onClick={onHide}
        >
          ›
        </button>
      </header>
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
