import { TOOL_PAGES } from '../../pdfops/pages/toolPages';
import { useDocument } from '../store';
import { findTool } from '../tools';

export interface ToolPageProps {
  toolId: string;
  onBack(): void;
}

/** A tool that makes a new file: its own page while no document is active. */
export function ToolPage({ toolId, onBack }: ToolPageProps) {
  const { openFile } = useDocument();
  const Body = TOOL_PAGES[toolId];
  return (
    <div className="tool-page">
      <div className="tool-page-bar">
        <button type="button" className="button" onClick={onBack}>
          ← Back to home
        </button>
        <h1>{findTool(toolId)?.name ?? toolId}</h1>
      </div>
      <div className="tool-page-body">{Body && <Body openResult={openFile} />}</div>
    </div>
  );
}
