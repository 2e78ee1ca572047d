// The signature pad's bitmap and the preparation of uploaded pictures.

export const PAD_WIDTH = 520;
export const PAD_HEIGHT = 200;
export const PAD_PEN = { color: '#111', width: 2.5 } as const;

/** An uploaded picture is reduced to this width before its paper is cleared. */
export const UPLOAD_MAX_WIDTH = 900;
/** A pixel lighter than this in red, green and blue counts as paper. */
export const PAPER_LEVEL = 232;
/** A picture drawn into the pad fills this share of the largest size that fits. */
export const PAD_FILL = 0.92;

export const UNREADABLE_IMAGE = 'Could not read the image.';

export interface Size {
  width: number;
  height: number;
}

/** An upload's size once reduced to at most 900 pixels wide (never enlarged, never 0). */
export function uploadSize(width: number, height: number): Size {
  const factor = Math.min(1, UPLOAD_MAX_WIDTH / width);
  return {
    width: Math.max(1, Math.round(width * factor)),
    height: Math.max(1, Math.round(height * factor)),
  };
}

/** Makes white or light paper fully transparent, in place; darker paper keeps its colour. */
export function clearLightPaper(rgba: Uint8ClampedArray): void {
  for (let i = 0; i < rgba.length; i += 4) {
    if (rgba[i]! > PAPER_LEVEL && rgba[i + 1]! > PAPER_LEVEL && rgba[i + 2]! > PAPER_LEVEL) {
      rgba[i + 3] = 0;
    }
  }
}

/** Where a picture of this size goes in the pad: fitted at 0.92 and centred. */
export function padPlacement(width: number, height: number): Size & { x: number; y: number } {
  const scale = Math.min(PAD_WIDTH / width, PAD_HEIGHT / height) * PAD_FILL;
  const w = width * scale;
  const h = height * scale;
  return { x: (PAD_WIDTH - w) / 2, y: (PAD_HEIGHT - h) / 2, width: w, height: h };
}

function canvasOf(size: Size): { canvas: HTMLCanvasElement; context: CanvasRenderingContext2D } {
  const canvas = document.createElement('canvas');
  canvas.width = size.width;
  canvas.height = size.height;
  const context = canvas.getContext('2d');
  if (!context) throw new Error(UNREADABLE_IMAGE);
  return { canvas, context };
}

/**
 * An uploaded picture as a signature: reduced to at most 900 pixels wide, its light paper made
 * transparent, as a PNG data URL. Fails with "Could not read the image." when it cannot be decoded.
 */
export async function prepareUpload(file: Blob): Promise<string> {
  let bitmap: ImageBitmap;
  try {
    bitmap = await createImageBitmap(file);
  } catch (cause) {
    throw new Error(UNREADABLE_IMAGE, { cause });
  }
  try {
    const size = uploadSize(bitmap.width, bitmap.height);
    const { canvas, context } = canvasOf(size);
    context.drawImage(bitmap, 0, 0, size.width, size.height);
    const pixels = context.getImageData(0, 0, size.width, size.height);
    clearLightPaper(pixels.data);
    context.putImageData(pixels, 0, 0);
    return canvas.toDataURL('image/png');
  } finally {
    bitmap.close();
  }
}

/** Decodes a data URL into something a canvas can draw. */
export function loadPicture(dataUrl: string): Promise<HTMLImageElement> {
  return new Promise((resolve, reject) => {
    const image = new Image();
    image.onload = () => resolve(image);
    image.onerror = () => reject(new Error(UNREADABLE_IMAGE));
    image.src = dataUrl;
  });
}
