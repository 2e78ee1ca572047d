import type { RecentFile } from '../store';
import { FilePreview } from './FilePreview';
import { folderHint, formatOpened, formatSize } from './formats';
import type { PreviewResult } from './previewQueue';
import { StarToggle } from './StarToggle';
import './home.css';

interface FileListRowProps {
  file: RecentFile;
  preview: PreviewResult | undefined;
  now: number;
  onOpen(path: string): void;
  onToggleStar(path: string): void;
}

export function FileListRow({ file, preview, now, onOpen, onToggleStar }: FileListRowProps) {
  const hint = folderHint(file.path);
  return (
    <tr>
      <td className="home-file-list-thumb">
        <button
          type="button"
          className="home-file-list-preview"
          aria-label={`Open ${file.name}`}
          title={file.path}
          onClick={() => onOpen(file.path)}
        >
          <FilePreview preview={preview} />
        </button>
      </td>
      <td>
        <button
          type="button"
          className="home-file-list-name"
          title={file.path}
          onClick={() => onOpen(file.path)}
        >
          <span className="home-file-name">{file.name}</span>
          {hint !== '' && <span className="home-file-folder">{hint}</span>}
        </button>
      </td>
      <td className="home-file-list-opened">{formatOpened(file.openedAt, now)}</td>
      <td className="home-file-list-size">{formatSize(file.size)}</td>
      <td className="home-file-list-star">
        <StarToggle
          name={file.name}
          starred={file.starred === true}
          onToggle={() => onToggleStar(file.path)}
        />
      </td>
    </tr>
  );
}
