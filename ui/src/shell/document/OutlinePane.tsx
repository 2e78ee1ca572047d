import { useMemo, useState } from 'react';
import type { OutlineEntry } from '../rendering';
import {
  buildOutlineTree,
  currentOutlineEntry,
  outlineAncestors,
  type OutlineNode,
} from '../viewer/navigation';
import { PanelHeader } from './PanelHeader';

export interface OutlinePaneProps {
  outline: readonly OutlineEntry[];
  currentPage: number;
  onChoose(page: number): void;
  onExternal(url: string): void;
  onHide(): void;
}

const initiallyOpen = (outline: readonly OutlineEntry[]): ReadonlySet<number> =>
  new Set(outline.flatMap((entry, index) => (entry.open ? [index] : [])));

/** The document's bookmarks as a tree that folds; the entry of the page being read is marked. */
export function OutlinePane({
  outline,
  currentPage,
  onChoose,
  onExternal,
  onHide,
}: OutlinePaneProps) {
  const tree = useMemo(() => buildOutlineTree(outline), [outline]);
  // Folded as the document says until the reader folds otherwise; a new outline starts afresh.
  const [folding, setFolding] = useState(() => ({ outline, open: initiallyOpen(outline) }));
  if (folding.outline !== outline) setFolding({ outline, open: initiallyOpen(outline) });
  const open = folding.outline === outline ? folding.open : initiallyOpen(outline);
  const setOpen = (change: (previous: ReadonlySet<number>) => ReadonlySet<number>) =>
    setFolding((previous) => ({ outline: previous.outline, open: change(previous.open) }));
  const current = currentOutlineEntry(outline, currentPage);
  // The mark shows on the entry, or on the folded entry that hides it.
  const hiddenBy = outlineAncestors(outline, current)
    .reverse()
    .find((index) => !open.has(index));
  const marked = hiddenBy ?? current;

  const toggle = (index: number) =>
    setOpen((previous) => {
      const next = new Set(previous);
      if (!next.delete(index)) next.add(index);
      return next;
    });

  const renderNodes = (nodes: OutlineNode[], level: number) =>
    nodes.map((node) => {
      const { entry, index, children } = node;
      const expanded = children.length > 0 ? open.has(index) : undefined;
      const leads = entry.page >= 0 || entry.uri !== '';
      return (
        <li
          key={index}
          role="treeitem"
          aria-level={level}
          aria-expanded={expanded}
          aria-current={index === marked ? 'location' : undefined}
          className={index === marked ? 'outline-item is-current' : 'outline-item'}
        >
          <div className="outline-row" style={{ paddingLeft: 4 + (level - 1) * 14 }}>
            {children.length > 0 ? (
              <button
                type="button"
                className="outline-fold"
                aria-label={expanded ? `Collapse ${entry.title}` : `Expand ${entry.title}`}
                onClick={() => toggle(index)}
              >
                {expanded ? '▾' : '▸'}
              </button>
            ) : (
              <span className="outline-fold" aria-hidden="true" />
            )}
            <button
              type="button"
              className="outline-entry"
              title={entry.uri || entry.title}
              disabled={!leads}
              onClick={() => (entry.uri ? onExternal(entry.uri) : onChoose(entry.page))}
            >
              {entry.title || '—'}
            </button>
          </div>
          {expanded && (
            <ul role="group" className="outline-list">
              {renderNodes(children, level + 1)}
            </ul>
          )}
        </li>
      );
    });

  return (
    <section className="outline-pane" aria-label="Outline">
      <PanelHeader
        title="Outline"
        onClose={onHide}
        closeLabel="Hide outline"
        closeGlyph="‹"
        className="pages-pane-head"
      />
      <div className="outline-pane-body">
        {tree.length === 0 ? (
          <p className="outline-empty">This document has no outline.</p>
        ) : (
          <ul role="tree" aria-label="Outline" className="outline-list">
            {renderNodes(tree, 1)}
          </ul>
        )}
      </div>
    </section>
  );
}
