import type { BlobHandle } from '../../bridge';
import { useUnavailableTools } from './availability';
import type { ToolId } from '../../tools/descriptor';
import { railSections, type RailGroup } from './lists';
import { ToolIcon } from './ToolIcon';
import './tools.css';

export interface ToolRailProps {
  /** The current rail tab. */
  group: RailGroup;
  /** The active document's bytes; some tools depend on what the document contains. */
  bytes: BlobHandle | null | undefined;
  /** The tool whose work is open, highlighted in the list. */
  activeToolId?: ToolId | null;
  onPick: (toolId: ToolId) => void;
  /** Expanded, or collapsed to a narrow strip. */
  open: boolean;
  onToggle: () => void;
}

/** The document view's list of tools for the current tab, or the strip that brings it back. */
export function ToolRail({ group, bytes, activeToolId, onPick, open, onToggle }: ToolRailProps) {
  const unavailable = useUnavailableTools(bytes);

  if (!open) {
    return (
      <button
        type="button"
        className="tool-rail-strip"
        title="Show tools"
        aria-label="Show tools"
        onClick={onToggle}
      >
        ›
      </button>
    );
  }

  return (
    <aside className="tool-rail">
      <div className="tool-rail-head">
        <span className="tool-rail-title">{group}</span>
        <button
          type="button"
          className="tool-rail-hide"
          title="Hide tools"
          aria-label="Hide tools"
          onClick={onToggle}
        >
          ‹
        </button>
      </div>
      <div className="tool-rail-scroll">
        {railSections(group).map((section) => (
          <section key={section.heading ?? group} className="tool-rail-section">
            {section.heading && <h3 className="tool-rail-heading">{section.heading}</h3>}
            <ul className="tool-rail-list">
              {section.tools.map((tool) => {
                const reason = unavailable.get(tool.id);
                const active = tool.id === activeToolId;
                return (
                  <li key={tool.id}>
                    <button
                      type="button"
                      className={active ? 'tool-rail-item is-active' : 'tool-rail-item'}
                      title={reason ?? tool.blurb}
                      disabled={reason !== undefined}
                      aria-disabled={reason !== undefined ? true : undefined}
                      aria-current={active ? 'true' : undefined}
                      onClick={() => onPick(tool.id)}
                    >
                      <ToolIcon id={tool.id} />
                      <span className="tool-rail-name">{tool.name}</span>
                    </button>
                  </li>
                );
              })}
            </ul>
          </section>
        ))}
      </div>
    </aside>
  );
}
