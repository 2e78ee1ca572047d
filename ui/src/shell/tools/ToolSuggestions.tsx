import { useId } from 'react';
import type { ToolId } from '../../tools/descriptor';
import { useToolRecents } from './recents';
import { suggestedTools } from './lists';
import { ToolIcon } from './ToolIcon';
import './tools.css';

export interface ToolSuggestionsProps {
  /** Called with the id of the tool the user chose to start. */
  onPick: (toolId: ToolId) => void;
}

// Four are worked out so the card can grow without changing the rule; two fit beside the
// "Open a PDF" card.
const ASKED = 4;
const SHOWN = 2;

/** The home screen's "Tools you use": recently used tools first, then sensible defaults. */
export function ToolSuggestions({ onPick }: ToolSuggestionsProps) {
  const recents = useToolRecents();
  const baseId = useId();
  const tools = recents ? suggestedTools(recents, ASKED).slice(0, SHOWN) : [];

  return (
    <ul className="tool-suggestions">
      {tools.map((tool) => {
        const id = `${baseId}-${tool.id}`;
        return (
          <li key={tool.id}>
            <button
              type="button"
              className="tool-suggestion"
              aria-labelledby={`${id}-name`}
              aria-describedby={`${id}-blurb`}
              onClick={() => onPick(tool.id)}
            >
              <span className="tool-suggestion-icon">
                <ToolIcon id={tool.id} />
              </span>
              <span className="tool-suggestion-text">
                <span id={`${id}-name`} className="tool-suggestion-name">
                  {tool.name}
                </span>
                <span id={`${id}-blurb`} className="tool-suggestion-blurb">
                  {tool.blurb}
                </span>
              </span>
              <span className="tool-suggestion-use">Use now</span>
            </button>
          </li>
        );
      })}
    </ul>
  );
}
