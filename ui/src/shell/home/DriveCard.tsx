import type { DriveState } from '../../cloud/drive/useDrive';
import { DriveRows } from './DriveFiles';
import { DriveSignedOut } from './DriveSignedOut';
import './home.css';

interface DriveCardProps {
  drive: DriveState;
  onShowDrive(): void;
  onSignIn?: () => void;
}

/** The home view's glimpse of the cloud drive. Its files are listed only for a signed-in user. */
export function DriveCard({ drive, onShowDrive, onSignIn }: DriveCardProps) {
  return (
    <section className="home-card home-drive-card" aria-labelledby="home-drive-card-title">
      <header className="home-card-header">
        <h2 id="home-drive-card-title" className="home-card-title">
          Drive
        </h2>
        <button type="button" className="home-link" onClick={onShowDrive}>
          All files →
        </button>
      </header>
      {drive.signedIn ? <DriveRows drive={drive} /> : <DriveSignedOut onSignIn={onSignIn} />}
    </section>
  );
}
