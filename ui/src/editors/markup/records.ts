import type { PageMetrics } from '../../shell/rendering';
import { PEN_WIDTH, type ImageItem, type MarkupItem, type NormPoint, type TextItem } from './items';

/**
 * What applyMarkup writes, one record per item; `id` travels along unused. Texts and images go
 * as they are; strokes and highlights become lines of a width in points.
 */
export type MarkupRecord =
  | TextItem
  | ImageItem
  | {
      kind: 'draw' | 'highlight';
      id: string;
      page: number;
      color: string;
      size: number;
      points: NormPoint[];
    };

/** A page of unknown height counts as this many points tall. */
const FALLBACK_PAGE_HEIGHT = 800;

/**
 * The records for the items of modes "edit" and "sign", in list order. A highlight becomes a line
 * as thick as its rectangle through the rectangle's middle, so its ends stop at its edges.
 */
export function markupRecords(
  items: readonly MarkupItem[],
  pages: readonly PageMetrics[],
): MarkupRecord[] {
  const records: MarkupRecord[] = [];
  for (const item of items) {
    switch (item.kind) {
      case 'text':
        if (item.text.trim() === '') break;
        records.push({ ...item });
        break;
      case 'pen':
        records.push({
          kind: 'draw',
          id: item.id,
          page: item.page,
          color: item.color,
          size: PEN_WIDTH,
          points: item.pts.map(({ nx, ny }) => ({ nx, ny })),
        });
        break;
      case 'highlight': {
        const middle = item.ny + item.nh / 2;
        records.push({
          kind: 'highlight',
          id: item.id,
          page: item.page,
          color: item.color,
          size: item.nh * (pages[item.page]?.hPt || FALLBACK_PAGE_HEIGHT),
          points: [
            { nx: item.nx, ny: middle },
            { nx: item.nx + item.nw, ny: middle },
          ],
        });
        break;
      }
      case 'image':
        records.push({ ...item });
        break;
      case 'box':
        break;
    }
  }
  return records;
}
