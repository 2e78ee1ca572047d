import { useEffect, useState } from 'react';
import type { DocumentRenderer, PageLink } from '../rendering';
import { linkTarget, type LinkTarget } from './navigation';
import { logFailure } from '../../bridge/ipc';

export interface LinkLayerProps {
  renderer: DocumentRenderer;
  pageIndex: number;
  width: number;
  height: number;
  onFollow(target: NonNullable<LinkTarget>): void;
}

/** The page's links as areas over it: a hand, a tooltip saying where each goes, a click to go. */
export function LinkLayer({ renderer, pageIndex, width, height, onFollow }: LinkLayerProps) {
  const [links, setLinks] = useState<readonly PageLink[]>([]);
  useEffect(() => {
    if (!renderer.links) return;
    let live = true;
    renderer.links(pageIndex).then(
      (found) => {
        if (live && Array.isArray(found)) setLinks(found);
      },
      // A page whose links cannot be read still reads; it just has none.
      logFailure,
    );
    return () => {
      live = false;
    };
  }, [renderer, pageIndex]);

  const count = renderer.meta.length;
  return (
    <div className="link-layer">
      {links.map((link, i) => {
        const target = linkTarget(link, count);
        if (!target) return null;
        const title = target.kind === 'external' ? target.url : `Go to page ${target.page + 1}`;
        return (
          <a
            key={i}
            className="page-link"
            href={target.kind === 'external' ? target.url : `#page=${target.page + 1}`}
            title={title}
            aria-label={title}
            style={{
              left: link.rect.nx * width,
              top: link.rect.ny * height,
              width: link.rect.nw * width,
              height: link.rect.nh * height,
            }}
            onClick={(event) => {
              event.preventDefault();
              onFollow(target);
            }}
          />
        );
      })}
    </div>
  );
}
