/** A text never shrinks below this share of its size; beyond that it runs past its box. */
export const MIN_FIT_SHARE = 0.55;

/**
 * The size at which a text fits `maxWidth`, given its width at a size: the size itself when it
 * fits or no maximum is given, else smaller, down to 55 % of it.
 */
export function fitFontSize(
  widthAt: (size: number) => number,
  size: number,
  maxWidth: number | undefined,
): number {
  if (maxWidth === undefined || !(maxWidth > 0)) return size;
  const width = widthAt(size);
  if (width <= maxWidth) return size;
  return Math.max(MIN_FIT_SHARE * size, (size * maxWidth) / width);
}
