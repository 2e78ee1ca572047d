// What the Bates panel promises must be exactly what the run stamps, so the panel reads its
// numbers the way the engine does.

export const DIGITS_MIN = 1;
export const DIGITS_MAX = 12;

/** Whole decimal digits, never exponent notation, however large the number. */
function decimal(number: number): string {
  return Math.max(0, Math.floor(number)).toLocaleString('en-US', { useGrouping: false });
}

/** The prefix and the number left-padded with zeros to `digits`; a longer number is kept whole. */
export function batesLabel(prefix: string, number: number, digits: number): string {
  return `${prefix}${decimal(number).padStart(digits, '0')}`;
}

/** A typed digit count as the run uses it: whole, 1…12. Unreadable entries count as 1. */
export function clampDigits(value: number): number {
  if (!Number.isFinite(value)) return DIGITS_MIN;
  return Math.min(DIGITS_MAX, Math.max(DIGITS_MIN, Math.floor(value)));
}

/** A typed start raised to at least 0. Unreadable entries count as 0. */
export function clampStart(value: number): number {
  return Number.isFinite(value) ? Math.max(0, value) : 0;
}

export interface BatesRun {
  first: string;
  last: string;
  /** The last number needs more digits than asked for, so labels would not sort as text. */
  outgrowsDigits: boolean;
}

/** The first and last labels of a run over `pageCount` pages. */
export function batesRun(
  prefix: string,
  start: number,
  digits: number,
  pageCount: number,
): BatesRun {
  const trimmed = prefix.trim();
  const first = Math.floor(clampStart(start));
  const lastNumber = first + Math.max(0, pageCount - 1);
  return {
    first: batesLabel(trimmed, first, digits),
    last: batesLabel(trimmed, lastNumber, digits),
    outgrowsDigits: decimal(lastNumber).length > digits,
  };
}
