import type { RecentFile } from '../store';
import { FilePreview } from './FilePreview';
import { formatOpened, formatSize } from './formats';
import type { PreviewResult } from './previewQueue';
import './home.css';

interface FileGridCardProps {
  file: RecentFile;
  preview: PreviewResult | undefined;
  now: number;
  onOpen(path: string): void;
}

export function FileGridCard({ file, preview, now, onOpen }: FileGridCardProps) {
  return (
    <li>
      <button
        type="button"
        className="home-file-card"
        title={file.path}
        onClick={() => onOpen(file.path)}
      >
        <span className="home-file-card-preview">
          <FilePreview preview={preview} />
        </span>
        <span className="home-file-card-name">{file.name}</span>
        <span className="home-file-card-meta">
          {formatOpened(file.openedAt, now)} · {formatSize(file.size)}
        </span>
      </button>
    </li>
  );
}
