import { ToolSuggestions, type ToolId } from '../tools';
import { DocumentIcon } from './homeIcons';
import './home.css';

interface ToolsYouUseCardProps {
  toolCount: number;
  onShowAllTools(): void;
  onStartTool(toolId: ToolId): void;
  onOpenDialog(): void;
}

export function ToolsYouUseCard({
  toolCount,
  onShowAllTools,
  onStartTool,
  onOpenDialog,
}: ToolsYouUseCardProps) {
  return (
    <section className="home-card" aria-labelledby="home-tools-card-title">
      <header className="home-card-header">
        <h2 id="home-tools-card-title" className="home-card-title">
          Tools you use
        </h2>
        <button type="button" className="home-link" onClick={onShowAllTools}>
          {`All ${toolCount} tools →`}
        </button>
      </header>
      <div className="home-tools-body">
        <ToolSuggestions onPick={onStartTool} />
        <button type="button" className="home-open-card" onClick={onOpenDialog}>
          <DocumentIcon size={28} />
          <span>Open a PDF</span>
        </button>
      </div>
    </section>
  );
}
