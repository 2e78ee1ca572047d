import { DriveSignedOut } from './DriveSignedOut';
import './home.css';

interface DriveViewProps {
  /** Opens the drive's own web page in the browser. */
  onOpenDriveWebsite?: () => void;
  onSignIn?: () => void;
}

export function DriveView({ onOpenDriveWebsite, onSignIn }: DriveViewProps) {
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
      <DriveSignedOut onSignIn={onSignIn} />
    </section>
  );
}
