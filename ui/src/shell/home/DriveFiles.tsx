import type { DriveState } from '../../cloud/drive/useDrive';
import { CARD_ROWS } from '../../cloud/drive/drive';
import { Note } from '../widgets';
import { DocumentIcon } from './homeIcons';
import { formatSize } from './formats';
import './home.css';

export const DRIVE_LOADING = 'Loading your Drive…';
export const DRIVE_EMPTY = 'No PDFs in your Drive yet.';

/** The home card's rows: the first four files. */
export function DriveRows({ drive }: { drive: DriveState }) {
  const { files, openingId } = drive;
  if (files === null) return <p className="home-drive-body">{DRIVE_LOADING}</p>;
  if (files.length === 0) return <p className="home-drive-body">{DRIVE_EMPTY}</p>;
  return (
    <ul className="home-drive-rows">
      {files.slice(0, CARD_ROWS).map((file) => (
        <li key={file.id}>
          <button
            type="button"
            className="home-drive-row"
            title={file.name}
            disabled={openingId !== null}
            onClick={() => drive.open(file)}
          >
            <DocumentIcon size={18} />
            <span className="home-drive-name">{file.name}</span>
            <span className="home-drive-size">
              {openingId === file.id ? 'Opening…' : formatSize(file.size)}
            </span>
          </button>
        </li>
      ))}
    </ul>
  );
}

/** The Drive view's cards: every listed file. */
export function DriveCards({ drive }: { drive: DriveState }) {
  const { files, openingId, error } = drive;
  if (files === null) return <p className="home-drive-body">{DRIVE_LOADING}</p>;
  if (files.length === 0) return <p className="home-drive-body">{DRIVE_EMPTY}</p>;
  return (
    <>
      {error && <Note kind="error">{error}</Note>}
      <ul className="home-drive-cards">
        {files.map((file) => (
          <li key={file.id}>
            <button
              type="button"
              className="home-drive-file"
              title={file.name}
              disabled={openingId !== null}
              onClick={() => drive.open(file)}
            >
              <DocumentIcon size={28} />
              <span className="home-drive-name">{file.name}</span>
              <span className="home-drive-size">
                {openingId === file.id ? 'Opening…' : formatSize(file.size)}
              </span>
            </button>
          </li>
        ))}
      </ul>
    </>
  );
}
