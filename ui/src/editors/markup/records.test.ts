import { describe, expect, it } from 'vitest';
import type { PageMetrics } from '../../shell/rendering';
import { redactionBoxes } from '../redact/redaction';
import type { MarkupItem } from './items';
import { markupRecords } from './records';

const LETTER: PageMetrics = { wPx: 800, hPx: 1035, wPt: 612, hPt: 792 };

const items: MarkupItem[] = [
  {
    kind: 'text',
    id: 'm1',
    page: 0,
    nx: 0.1,
    ny: 0.2,
    text: 'Paid',
    color: '#e03131',
    size: 18,
    family: 'times',
  },
  {
    kind: 'text',
    id: 'm2',
    page: 0,
    nx: 0.5,
    ny: 0.5,
    text: '  ',
    color: '#000000',
    size: 14,
    family: 'helvetica',
  },
  { kind: 'box', id: 'm3', page: 1, nx: 0.1, ny: 0.1, nw: 0.3, nh: 0.05 },
  {
    kind: 'pen',
    id: 'm4',
    page: 1,
    color: '#1971c2',
    pts: [
      { nx: 0.1, ny: 0.1 },
      { nx: 0.2, ny: 0.3 },
    ],
  },
  {
    kind: 'highlight',
    id: 'm5',
    page: 0,
    nx: 0.2,
    ny: 0.4,
    nw: 0.5,
    nh: 20 / 792,
    color: '#ffd43b',
  },
  { kind: 'highlight', id: 'm6', page: 7, nx: 0, ny: 0, nw: 0.5, nh: 0.1, color: '#69db7c' },
  {
    kind: 'image',
    id: 'm7',
    page: 0,
    nx: 0.6,
    ny: 0.7,
    nw: 0.26,
    nh: 0.08,
    dataUrl: 'data:image/png;base64,AAAA',
  },
];

describe('saving markup', () => {
  it('turns each item into its record in list order, leaving out blank text and boxes', () => {
    const records = markupRecords(items, [LETTER, LETTER]);
    expect(records.map((record) => [record.id, record.kind])).toEqual([
      ['m1', 'text'],
      ['m4', 'draw'],
      ['m5', 'highlight'],
      ['m6', 'highlight'],
      ['m7', 'image'],
    ]);
    expect(records[0]).toEqual({
      kind: 'text',
      id: 'm1',
      page: 0,
      nx: 0.1,
      ny: 0.2,
      text: 'Paid',
      size: 18,
      color: '#e03131',
      family: 'times',
    });
    expect(records[1]).toMatchObject({
      size: 2.2,
      points: [
        { nx: 0.1, ny: 0.1 },
        { nx: 0.2, ny: 0.3 },
      ],
    });
    expect(records[4]).toEqual({
      kind: 'image',
      id: 'm7',
      page: 0,
      nx: 0.6,
      ny: 0.7,
      nw: 0.26,
      nh: 0.08,
      dataUrl: 'data:image/png;base64,AAAA',
    });
  });

  it('writes a highlight 20 points high as a line 20 points thick through its middle', () => {
    const [, , highlight, unknownPage] = markupRecords(items, [LETTER, LETTER]);
    expect(highlight!.kind).toBe('highlight');
    if (highlight!.kind !== 'highlight' || unknownPage!.kind !== 'highlight') return;
    expect(highlight!.size).toBeCloseTo(20, 9);
    const middle = 0.4 + 10 / 792;
    expect(highlight!.points).toEqual([
      { nx: 0.2, ny: middle },
      { nx: 0.7, ny: middle },
    ]);
    // A page the renderer does not know counts as 800 points high.
    expect(unknownPage!.size).toBeCloseTo(80, 9);
  });

  it('redacts the box items only, in list order', () => {
    expect(redactionBoxes(items)).toEqual([{ page: 1, nx: 0.1, ny: 0.1, nw: 0.3, nh: 0.05 }]);
  });
});
