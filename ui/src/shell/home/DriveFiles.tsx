import type { DriveState } from '../../cloud/drive/useDrive';
import { CARD_ROWS, type DriveFile } from '../../cloud/drive/drive';
import { Note } from '../widgets';
import { DocumentIcon } from './homeIcons';
import { formatSize } from './formats';
import './home.css';

export const DRIVE_LOADING = 'Loading your Drive…';
export const DRIVE_EMPTY = 'No PDFs in your Drive yet.';

/** One file of the drive: its icon, name and size, or "Opening…" while it opens. */
function DriveFileButton({
  drive,
  file,
  className,
  iconSize,
}: {
  drive: DriveState;
  file: DriveFile;
  className: string;
  iconSize: number;
}) {
  return (
    <button
      type="button"
      className={className}
      title={file.name}
      disabled={drive.openingId !== null}
      onClick={() => drive.open(file)}
    >
      <DocumentIcon size={iconSize} />
      <span className="home-drive-name">{file.name}</span>
      <span className="home-drive-size">
        {drive.openingId === file.id ? 'Opening…' : formatSize(file.size)}
      </span>
    </button>
  );
}

/** The home card's rows: the first four files. */
export function DriveRows({ drive }: { drive: DriveState }) {
  const { files } = drive;
  if (files === null) return <p className="home-drive-body">{DRIVE_LOADING}</p>;
  if (files.length === 0) return <p className="home-drive-body">{DRIVE_EMPTY}</p>;
  return (
    <ul className="home-drive-rows">
      {files.slice(0, CARD_ROWS).map((file) => (
        <li key={file.id}>
          <DriveFileButton drive={drive} file={file} className="home-drive-row" iconSize={18} />
        </li>
      ))}
    </ul>
  );
}

/** The Drive view's cards: every listed file. */
export function DriveCards({ drive }: { drive: DriveState }) {
  const { files, error } = drive;
  if (files === null) return <p className="home-drive-body">{DRIVE_LOADING}</p>;
  if (files.length === 0) return <p className="home-drive-body">{DRIVE_EMPTY}</p>;
  return (
    <>
      {error && <Note kind="error">{error}</Note>}
      <ul className="home-drive-cards">
        {files.map((file) => (
          <li key={file.id}>
            <DriveFileButton drive={drive} file={file} className="home-drive-file" iconSize={28} />
          </li>
        ))}
      </ul>
    </>
  );
}
