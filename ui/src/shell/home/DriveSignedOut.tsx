import './home.css';

/** What the drive shows to nobody in particular: no list is asked for until someone signs in. */
export function DriveSignedOut({ onSignIn }: { onSignIn?: () => void }) {
  return (
    <>
      <p className="home-drive-body">Sign in to see the latest PDFs in your Parvelo Drive.</p>
      {onSignIn && (
        <button type="button" className="home-drive-action" onClick={onSignIn}>
          Sign in
        </button>
      )}
    </>
  );
}
