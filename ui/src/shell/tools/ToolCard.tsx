import { useId } from 'react';
import type { ToolDescriptor, ToolId } from '../../tools/descriptor';
import { ToolIcon } from './ToolIcon';
import './tools.css';

export interface ToolCardProps {
  tool: ToolDescriptor;
  onPick: (toolId: ToolId) => void;
}

/** One tool in the home screen's tools view: named by the tool, described by its blurb. */
export function ToolCard({ tool, onPick }: ToolCardProps) {
  const id = useId();
  const server = tool.engine === 'server';
  return (
    <button
      type="button"
      className="tool-card"
      aria-labelledby={`${id}-name`}
      aria-describedby={server ? `${id}-blurb ${id}-tag` : `${id}-blurb`}
      onClick={() => onPick(tool.id)}
    >
      <span className="tool-card-top">
        <span className="tool-card-icon">
          <ToolIcon id={tool.id} />
        </span>
        {server && (
          <span id={`${id}-tag`} className="tool-card-tag">
            Sign-in
          </span>
        )}
      </span>
      <span id={`${id}-name`} className="tool-card-name">
        {tool.name}
      </span>
      <span id={`${id}-blurb`} className="tool-card-blurb">
        {tool.blurb}
      </span>
    </button>
  );
}
