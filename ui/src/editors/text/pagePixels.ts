import type { DocumentRenderer } from '../../shell/rendering';
import type { PagePixels } from './background';

/** The width the document's renderer draws pages at by default. */
export const PIXEL_WIDTH = 1600;

function loadImage(url: string): Promise<HTMLImageElement> {
  return new Promise((resolve, reject) => {
    const image = new Image();
    image.onload = () => resolve(image);
    image.onerror = () => reject(new Error(`page image did not load: ${url}`));
    image.src = url;
  });
}

/** The page as the renderer draws it at 1600 px, as RGBA pixels of the page's pixel size. */
export async function readPagePixels(
  renderer: DocumentRenderer,
  page: number,
): Promise<PagePixels> {
  const metrics = renderer.meta[page];
  if (!metrics) throw new Error(`no page ${page}`);
  const image = await loadImage(await renderer.render(page, PIXEL_WIDTH));
  const canvas = document.createElement('canvas');
  canvas.width = metrics.wPx;
  canvas.height = metrics.hPx;
  const context = canvas.getContext('2d', { willReadFrequently: true });
  if (!context) throw new Error('no 2D canvas to read page pixels with');
  context.drawImage(image, 0, 0, metrics.wPx, metrics.hPx);
  return context.getImageData(0, 0, metrics.wPx, metrics.hPx);
}

/**
 * Pixels of the pages being edited, each read once per loaded layout in the background; `get`
 * answers none until a page's pixels have arrived.
 */
export class PagePixelCache {
  private readonly pages = new Map<number, PagePixels | 'pending'>();
  private generation = 0;

  constructor(
    private readonly read: (page: number) => Promise<PagePixels>,
    private readonly onFailure: (failure: unknown) => void,
  ) {}

  get(page: number): PagePixels | undefined {
    const found = this.pages.get(page);
    return found === 'pending' ? undefined : found;
  }

  ensure(page: number): void {
    if (this.pages.has(page)) return;
    this.pages.set(page, 'pending');
    const generation = this.generation;
    this.read(page).then(
      (pixels) => {
        if (generation === this.generation) this.pages.set(page, pixels);
      },
      (failure: unknown) => {
        // Let a later edit on the page try again.
        if (generation === this.generation) this.pages.delete(page);
        this.onFailure(failure);
      },
    );
  }

  /** Forgets every page; reads still under way are dropped when they arrive. */
  clear(): void {
    this.generation += 1;
    this.pages.clear();
  }
}
