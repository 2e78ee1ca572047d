export type ScanLook = 'bw' | 'grey' | 'colour';

/** A cleaned page, ready for scanToPdf. */
export interface CleanedScan {
  readonly blob: Blob;
  readonly width: number;
  readonly height: number;
  readonly type: 'image/jpeg' | 'image/png';
}

export const SCAN_SIZE_LIMIT = 2000;

/** The size a scan is reduced to: the longer side at most 2000 pixels, halves rounded up. */
export function limitScanSize(width: number, height: number): { width: number; height: number } {
  const longer = Math.max(width, height);
  if (longer <= SCAN_SIZE_LIMIT) return { width, height };
  const scale = SCAN_SIZE_LIMIT / longer;
  return {
    width: Math.max(1, Math.floor(width * scale + 0.5)),
    height: Math.max(1, Math.floor(height * scale + 0.5)),
  };
}

/** Each pixel's luma, 0…255, from RGBA samples; alpha is ignored. */
export function lumaOf(rgba: Uint8ClampedArray): Uint8Array {
  const luma = new Uint8Array(rgba.length / 4);
  for (let i = 0; i < luma.length; i += 1) {
    luma[i] = Math.floor(
      0.299 * rgba[i * 4]! + 0.587 * rgba[i * 4 + 1]! + 0.114 * rgba[i * 4 + 2]!,
    );
  }
  return luma;
}

/**
 * Black (0) where a pixel is at or below 85 % of the mean of the window around it, white (255)
 * elsewhere. A summed-area table makes each pixel cost the same whatever the window's size.
 */
export function adaptiveThreshold(luma: Uint8Array, width: number, height: number): Uint8Array {
  const stride = width + 1;
  const sums = new Float64Array(stride * (height + 1));
  for (let y = 0; y < height; y += 1) {
    let row = 0;
    for (let x = 0; x < width; x += 1) {
      row += luma[y * width + x]!;
      sums[(y + 1) * stride + x + 1] = sums[y * stride + x + 1]! + row;
    }
  }
  const radius = Math.floor(Math.max(16, Math.floor(width / 16)) / 2);
  const out = new Uint8Array(width * height);
  for (let y = 0; y < height; y += 1) {
    const top = Math.max(0, y - radius);
    const bottom = Math.min(height - 1, y + radius);
    for (let x = 0; x < width; x += 1) {
      const left = Math.max(0, x - radius);
      const right = Math.min(width - 1, x + radius);
      const sum =
        sums[(bottom + 1) * stride + right + 1]! -
        sums[top * stride + right + 1]! -
        sums[(bottom + 1) * stride + left]! +
        sums[top * stride + left]!;
      const mean = sum / ((bottom - top + 1) * (right - left + 1));
      out[y * width + x] = luma[y * width + x]! <= mean * (1 - 0.15) ? 0 : 255;
    }
  }
  return out;
}

function encode(canvas: HTMLCanvasElement, type: string, quality?: number): Promise<Blob> {
  return new Promise((resolve, reject) =>
    canvas.toBlob(
      (blob) => (blob ? resolve(blob) : reject(new Error('toBlob failed'))),
      type,
      quality,
    ),
  );
}

/**
 * A photographed page made ready for a PDF: turned upright by its EXIF orientation, reduced to
 * at most 2000 pixels on its longer side, and in the chosen look — colour and greyscale as
 * JPEG, black and white (a local threshold) as PNG.
 */
export async function cleanScan(file: Blob, look: ScanLook): Promise<CleanedScan> {
  // The browser applies the EXIF orientation when it decodes for a bitmap.
  const bitmap = await createImageBitmap(file);
  const { width, height } = limitScanSize(bitmap.width, bitmap.height);
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  const context = canvas.getContext('2d');
  if (!context) throw new Error('Canvas is not supported in this browser.');
  context.drawImage(bitmap, 0, 0, width, height);
  bitmap.close();
  if (look === 'colour')
    return { blob: await encode(canvas, 'image/jpeg', 0.82), width, height, type: 'image/jpeg' };

  const pixels = context.getImageData(0, 0, width, height);
  const luma = lumaOf(pixels.data);
  if (look === 'grey') {
    for (let i = 0; i < luma.length; i += 1) {
      pixels.data[i * 4] = pixels.data[i * 4 + 1] = pixels.data[i * 4 + 2] = luma[i]!;
    }
    context.putImageData(pixels, 0, 0);
    return { blob: await encode(canvas, 'image/jpeg', 0.85), width, height, type: 'image/jpeg' };
  }
  const ink = adaptiveThreshold(luma, width, height);
  for (let i = 0; i < ink.length; i += 1) {
    pixels.data[i * 4] = pixels.data[i * 4 + 1] = pixels.data[i * 4 + 2] = ink[i]!;
    pixels.data[i * 4 + 3] = 255;
  }
  context.putImageData(pixels, 0, 0);
  return { blob: await encode(canvas, 'image/png'), width, height, type: 'image/png' };
}
