import { useId, useState } from 'react';
import type { RecentFile } from '../store';
import { SegmentedControl, type SegmentOption } from '../widgets';
import { FileGridCard } from './FileGridCard';
import { FileListRow } from './FileListRow';
import { GridLayoutIcon, ListLayoutIcon } from './homeIcons';
import { previewQueue, type PreviewQueue } from './previewQueue';
import { useFilePreviews } from './useFilePreviews';
import './home.css';

export type RecentView = 'list' | 'grid';

export interface FilesSectionProps {
  title: string;
  files: readonly RecentFile[];
  /** The Starred view: its empty line always points back to Recent, and it has no "Clear". */
  starredOnly: boolean;
  layout: RecentView;
  onLayoutChange(layout: RecentView): void;
  onOpen(path: string): void;
  onToggleStar(path: string): void;
  onClear(): void;
  previews?: PreviewQueue;
}

// Icon buttons: the tooltip is also what names them for assistive technology.
const LAYOUTS: readonly SegmentOption<RecentView>[] = [
  { value: 'list', label: <ListLayoutIcon />, title: 'List' },
  { value: 'grid', label: <GridLayoutIcon />, title: 'Grid' },
];

function emptyLine(starredOnly: boolean, searching: boolean): string {
  if (starredOnly) return 'Star a file in Recent to keep it here.';
  if (searching) return 'No recent file matches that.';
  return 'Open a PDF and it will be waiting here next time.';
}

export function FilesSection({
  title,
  files,
  starredOnly,
  layout,
  onLayoutChange,
  onOpen,
  onToggleStar,
  onClear,
  previews = previewQueue,
}: FilesSectionProps) {
  const titleId = useId();
  const [query, setQuery] = useState('');
  const needle = query.trim().toLowerCase();
  const shown = needle === '' ? files : files.filter((f) => f.name.toLowerCase().includes(needle));
  const previewOf = useFilePreviews(
    shown.map((f) => f.path),
    previews,
  );
  const now = Date.now();

  return (
    <section className="home-files" aria-labelledby={titleId}>
      <header className="home-files-header">
        <h2 id={titleId} className="home-section-title">
          {title}
        </h2>
        <input
          type="search"
          className="home-files-search"
          placeholder="Search files"
          aria-label="Search files"
          value={query}
          onChange={(event) => setQuery(event.target.value)}
        />
        <SegmentedControl
          className="home-layout-toggle"
          label="How to show files"
          options={LAYOUTS}
          value={layout}
          onChange={onLayoutChange}
        />
        {!starredOnly && files.length > 0 && (
          <button type="button" className="home-link" onClick={onClear}>
            Clear
          </button>
        )}
      </header>

      {shown.length === 0 ? (
        <p className="home-files-empty">{emptyLine(starredOnly, needle !== '')}</p>
      ) : layout === 'grid' ? (
        <ul className="home-file-grid">
          {shown.map((file) => (
            <FileGridCard
              key={file.path}
              file={file}
              preview={previewOf(file.path)}
              now={now}
              onOpen={onOpen}
            />
          ))}
        </ul>
      ) : (
        <table className="home-file-list">
          <thead>
            <tr>
              <th scope="col" />
              <th scope="col">Name</th>
              <th scope="col">Opened</th>
              <th scope="col">Size</th>
              <th scope="col" />
            </tr>
          </thead>
          <tbody>
            {shown.map((file) => (
              <FileListRow
                key={file.path}
                file={file}
                preview={previewOf(file.path)}
                now={now}
                onOpen={onOpen}
                onToggleStar={onToggleStar}
              />
            ))}
          </tbody>
        </table>
      )}
    </section>
  );
}
