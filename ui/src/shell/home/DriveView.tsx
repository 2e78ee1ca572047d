import type { DriveState } from '../../cloud/drive/useDrive';
import { DriveCards } from './DriveFiles';
import { DriveSignedOut } from './DriveSignedOut';
import './home.css';

interface DriveViewProps {
  drive: DriveState;
  /** Opens the drive's own web page in the browser. */
  onOpenDriveWebsite?: () => void;
  onSignIn?: () => void;
}

export function DriveView({ drive, onOpenDriveWebsite, onSignIn }: DriveViewProps) {
  return (
    <section className="home-drive-view" aria-labelledby="home-drive-view-title">
      <header className="home-card-header">
        <h2 id="home-drive-view-title" className="home-section-title">
          Your Drive
        </h2>
        {onOpenDriveWebsite && (
          <button type="button" className="home-link" onClick={onOpenDriveWebsite}>
            All files →
          </button>
        )}
      </header>
      {drive.signedIn ? <DriveCards drive={drive} /> : <DriveSignedOut onSignIn={onSignIn} />}
    </section>
  );
}
