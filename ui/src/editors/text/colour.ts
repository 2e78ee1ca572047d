// Colours as the text editor reads and writes them: "#rrggbb" (or "#rgb").

interface Rgb {
  r: number;
  g: number;
  b: number;
}

/** Channels from 0 to 1; anything that is not a hex colour reads as black. */
export function parseColour(colour: string | undefined): Rgb {
  let hex = (colour ?? '').trim().replace(/^#/, '');
  if (/^[0-9a-f]{3}$/i.test(hex)) hex = [...hex].map((digit) => digit + digit).join('');
  if (!/^[0-9a-f]{6}$/i.test(hex)) return { r: 0, g: 0, b: 0 };
  const channel = (at: number) => parseInt(hex.slice(at, at + 2), 16) / 255;
  return { r: channel(0), g: channel(2), b: channel(4) };
}

function linear(c: number): number {
  return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
}

function luminanceOf({ r, g, b }: Rgb): number {
  return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
}

export function relativeLuminance(colour: string | undefined): number {
  return luminanceOf(parseColour(colour));
}

function hexOf({ r, g, b }: Rgb): string {
  return `#${[r, g, b]
    .map((c) =>
      Math.round(c * 255)
        .toString(16)
        .padStart(2, '0'),
    )
    .join('')}`;
}

const DARK_TEXT = '#111827';
const LIGHT_TEXT = '#ffffff';
const MIN_CONTRAST = 2.2;

/**
 * The text colour to draw on `background`, as "#rrggbb": the word's own while it stands out
 * enough, else dark on a light background and white on a dark one. The engine draws saved text by
 * the same rule.
 */
export function readableColour(colour: string | null | undefined, background: string): string {
  const backgroundLuminance = relativeLuminance(background);
  const contrasting = backgroundLuminance > 0.5 ? DARK_TEXT : LIGHT_TEXT;
  if (!colour) return contrasting;
  const own = parseColour(colour);
  const ownLuminance = luminanceOf(own);
  const ratio =
    (Math.max(ownLuminance, backgroundLuminance) + 0.05) /
    (Math.min(ownLuminance, backgroundLuminance) + 0.05);
  return ratio >= MIN_CONTRAST ? hexOf(own) : contrasting;
}
