// Decoded page images are the web process's largest cost: a 1600 px page is about 13 MB once
// drawn. Images no view holds any more are let go, oldest first, once the total passes a budget.

/** Decoded bytes of page images kept at most, beyond those on screen. */
export const PAGE_IMAGE_BUDGET_BYTES = 256 * 1024 * 1024;

/** What one image costs once the web view has decoded it: four bytes a pixel. */
export function decodedBytes(width: number, height: number): number {
  return Math.round(width) * Math.round(height) * 4;
}

export interface BudgetedImage {
  readonly bytes: number;
  /** Views holding the image; a held image is never let go. */
  readonly holders: number;
  /** Frees the image (revokes its URL); it is asked for again when a view needs it. */
  evict(): void;
}

/** The images of every open document, in the order they were last let go by a view. */
export class ImageBudget {
  private readonly images = new Set<BudgetedImage>();
  private total = 0;

  constructor(private readonly limit = PAGE_IMAGE_BUDGET_BYTES) {}

  get usedBytes(): number {
    return this.total;
  }

  add(image: BudgetedImage): void {
    if (this.images.has(image)) return;
    this.images.add(image);
    this.total += image.bytes;
    this.trim();
  }

  /** A view let the image go: it becomes the newest candidate for eviction. */
  released(image: BudgetedImage): void {
    if (!this.images.delete(image)) return;
    this.images.add(image);
    this.trim();
  }

  /** Forgets the image without evicting it: its owner frees it itself. */
  remove(image: BudgetedImage): void {
    if (this.images.delete(image)) this.total -= image.bytes;
  }

  private trim(): void {
    for (const image of this.images) {
      if (this.total <= this.limit) return;
      if (image.holders > 0) continue;
      this.remove(image);
      image.evict();
    }
  }
}
