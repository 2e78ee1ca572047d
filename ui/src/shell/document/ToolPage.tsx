import type { HomeTool } from '../../tools/descriptor';
import { useDocument } from '../store';

export interface ToolPageProps {
  tool: HomeTool;
  onBack(): void;
}

/** A tool that makes a new file: its own page while no document is active. */
export function ToolPage({ tool, onBack }: ToolPageProps) {
  const { openFile } = useDocument();
  const Body = tool.page;
  return (
    <div className="tool-page">
      <div className="tool-page-bar">
        <button type="button" className="button" onClick={onBack}>
          ← Back to home
        </button>
        <h1>{tool.name}</h1>
      </div>
      <div className="tool-page-body">
        <Body openResult={openFile} />
      </div>
    </div>
  );
}
