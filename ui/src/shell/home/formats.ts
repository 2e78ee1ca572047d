// How the home screen words a recent file's folder, opening time and size.

/** The two folders that hold the file, e.g. "ann · docs" for "/home/ann/docs/a.pdf". */
export function folderHint(path: string): string {
  const parts = path.split(/[\\/]/).filter((part) => part !== '');
  return parts.slice(0, -1).slice(-2).join(' · ');
}

function sameDay(a: Date, b: Date): boolean {
  return (
    a.getFullYear() === b.getFullYear() &&
    a.getMonth() === b.getMonth() &&
    a.getDate() === b.getDate()
  );
}

const twoDigits = (n: number) => String(n).padStart(2, '0');

const shortDate = new Intl.DateTimeFormat(undefined, { day: 'numeric', month: 'short' });

/** "Today, 09:05", "Yesterday" or a short local date such as "3 Mar", by calendar day. */
export function formatOpened(openedAt: number, now: number = Date.now()): string {
  const opened = new Date(openedAt);
  const today = new Date(now);
  if (sameDay(opened, today)) {
    return `Today, ${twoDigits(opened.getHours())}:${twoDigits(opened.getMinutes())}`;
  }
  // Stepping the calendar back one day, rather than 24 hours, stays right across clock changes.
  const yesterday = new Date(today.getFullYear(), today.getMonth(), today.getDate() - 1);
  if (sameDay(opened, yesterday)) return 'Yesterday';
  return shortDate.format(opened);
}

const KB = 1024;
const MB = 1024 * 1024;

/** "512 B", "2 KB" (whole kilobytes), "1.5 MB" (one decimal). */
export function formatSize(bytes: number): string {
  if (bytes < KB) return `${bytes} B`;
  if (bytes < MB) return `${Math.round(bytes / KB)} KB`;
  return `${(bytes / MB).toFixed(1)} MB`;
}
