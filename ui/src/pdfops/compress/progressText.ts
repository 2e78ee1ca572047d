/** "Compressing page {n} of {m}…", n being the page in hand. */
export function progressText(done: number, total: number): string {
  return `Compressing page ${Math.min(done + 1, total)} of ${total}…`;
}
