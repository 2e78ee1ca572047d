// Test support for the create pages: a drop area that hands over whatever the test picked, so
// a test needs neither the host's dialogs nor its file reading.
let picked: File[] = [];

export function setPickedFiles(files: File[]): void {
  picked = files;
}

export function PickedFilesDropArea({
  label,
  onFiles,
}: {
  label: string;
  onFiles(files: File[]): void;
}) {
  return (
    <button type="button" onClick={() => onFiles(picked)}>
      {label}
    </button>
  );
}
