import { useRef, type KeyboardEvent } from 'react';
import { RAIL_GROUPS, type RailGroup } from './lists';
import './tools.css';

export interface ToolGroupTabsProps {
  /** The current rail tab. */
  group: RailGroup;
  /** Called with the tab the user chose. */
  onSelect: (group: RailGroup) => void;
}

const NAV_KEYS: Readonly<Record<string, (index: number) => number>> = {
  ArrowRight: (index) => (index + 1) % RAIL_GROUPS.length,
  ArrowLeft: (index) => (index - 1 + RAIL_GROUPS.length) % RAIL_GROUPS.length,
  Home: () => 0,
  End: () => RAIL_GROUPS.length - 1,
};

/** The group tabs heading the document view's toolbar row; they choose what the rail lists. */
export function ToolGroupTabs({ group, onSelect }: ToolGroupTabsProps) {
  const tabs = useRef<(HTMLButtonElement | null)[]>([]);

  // One tab stop for the whole list; the arrow keys move between tabs and choose as they go.
  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    const step = NAV_KEYS[event.key];
    if (!step) return;
    event.preventDefault();
    const next = step(RAIL_GROUPS.indexOf(group));
    const target = RAIL_GROUPS[next];
    if (target === undefined) return;
    tabs.current[next]?.focus();
    onSelect(target);
  };

  return (
    <div className="tool-group-tabs" role="tablist" aria-label="Tools" onKeyDown={onKeyDown}>
      {RAIL_GROUPS.map((name, index) => {
        const selected = name === group;
        return (
          <button
            key={name}
            ref={(element) => {
              tabs.current[index] = element;
            }}
            type="button"
            role="tab"
            className={selected ? 'tool-group-tab is-selected' : 'tool-group-tab'}
            aria-selected={selected}
            tabIndex={selected ? 0 : -1}
            onClick={() => onSelect(name)}
          >
            {name}
          </button>
        );
      })}
    </div>
  );
}
