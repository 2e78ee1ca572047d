import { useState } from 'react';
import type { ToolId } from '../../tools/descriptor';
import { TOOLS } from '../../tools/registry';
import { filterToolSections, type ToolFilter } from './lists';
import { ToolCard } from './ToolCard';
import './tools.css';

export interface AllToolsViewProps {
  /** Called with the id of the card the user chose. */
  onPick: (toolId: ToolId) => void;
}

const CHIPS: readonly { filter: ToolFilter; label: string }[] = [
  { filter: 'all', label: 'All' },
  { filter: 'sign-in', label: 'Sign-in' },
];

/** Every tool, "Create" ones included, by category, with a search field and filter chips. */
export function AllToolsView({ onPick }: AllToolsViewProps) {
  const [query, setQuery] = useState('');
  const [filter, setFilter] = useState<ToolFilter>('all');
  const sections = filterToolSections(query, filter);

  return (
    <div className="all-tools">
      <div className="all-tools-bar">
        <input
          type="search"
          className="all-tools-search"
          placeholder={`Search ${TOOLS.length} tools`}
          aria-label="Search tools"
          value={query}
          onChange={(event) => setQuery(event.target.value)}
        />
        <div className="all-tools-chips">
          {CHIPS.map((chip) => (
            <button
              key={chip.filter}
              type="button"
              className={chip.filter === filter ? 'all-tools-chip is-on' : 'all-tools-chip'}
              aria-pressed={chip.filter === filter}
              onClick={() => setFilter(chip.filter)}
            >
              {chip.label}
            </button>
          ))}
        </div>
      </div>
      {sections.map((section) => (
        <section key={section.heading} className="all-tools-section">
          <h2 className="all-tools-heading">{section.heading}</h2>
          <div className="all-tools-grid">
            {section.tools.map((tool) => (
              <ToolCard key={tool.id} tool={tool} onPick={onPick} />
            ))}
          </div>
        </section>
      ))}
    </div>
  );
}
