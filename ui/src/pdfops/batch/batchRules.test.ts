import { describe, expect, it } from 'vitest';
import {
  batesNote,
  DEFAULT_BATCH_OPTIONS,
  markText,
  outputPaths,
  type BatchFile,
  type BatchOperation,
} from './batchRules';

const file = (path: string, key = path): BatchFile => ({
  key,
  path,
  name: path.slice(path.lastIndexOf('/') + 1),
});

describe('batch output names', () => {
  it.each([
    ['stamp', ['/in/Contract.PDF'], ['/out/Contract (stamped).pdf']],
    ['reverse', ['/in/Contract.pdf'], ['/out/Contract (reversed).pdf']],
    ['reverse', ['/in/notes'], ['/out/notes (reversed).pdf']],
    ['bates', ['/in/a.pdf.pdf'], ['/out/a.pdf (bates).pdf']],
    [
      'stamp',
      ['/in/Contract.pdf', '/other/Contract.pdf', '/in/contract.pdf'],
      [
        '/out/Contract (stamped).pdf',
        '/out/Contract (stamped) (2).pdf',
        '/out/contract (stamped).pdf',
      ],
    ],
    [
      'stamp',
      ['/in/Contract.pdf', '/in/Contract.pdf', '/in/Contract.pdf'],
      [
        '/out/Contract (stamped).pdf',
        '/out/Contract (stamped) (2).pdf',
        '/out/Contract (stamped) (3).pdf',
      ],
    ],
    // An input already in the folder under the output's name is never written over.
    [
      'stamp',
      ['/out/Contract (stamped).pdf', '/in/Contract.pdf'],
      ['/out/Contract (stamped) (stamped).pdf', '/out/Contract (stamped) (2).pdf'],
    ],
  ] as [BatchOperation, string[], string[]][])(
    '%s on %j writes %j',
    (operation, inputs, outputs) => {
      expect(
        outputPaths(
          inputs.map((path, at) => file(path, `k${at}`)),
          operation,
          '/out',
        ),
      ).toEqual(outputs);
    },
  );

  it('joins a folder that ends in a slash without doubling it', () => {
    expect(outputPaths([file('/in/a.pdf')], 'flatten', '/')).toEqual(['/a (flattened).pdf']);
  });

  it.each([
    ['', 'CONFIDENTIAL'],
    ['   ', 'CONFIDENTIAL'],
    ['  Draft ', 'Draft'],
  ])('marks with %j as %j', (typed, drawn) => {
    expect(markText(typed)).toBe(drawn);
  });
});

describe('the batch Bates note', () => {
  const files = [file('/a.pdf'), file('/b.pdf'), file('/c.pdf')];
  const counts = (...pages: (number | null | undefined)[]) =>
    new Map(
      pages.flatMap((count, at) => (count === undefined ? [] : [[files[at]!.key, count] as const])),
    );

  it.each([
    [
      'three files of 3, 5 and 2 pages',
      counts(3, 5, 2),
      { prefix: ' X ', digits: 4, start: 1 },
      { kind: 'complete', first: 'X0001', last: 'X0010', pages: 10, files: 3, warn: false },
    ],
    [
      'a run that outgrows its digits',
      counts(4, 4, 2),
      { prefix: '', digits: 2, start: 95 },
      { kind: 'complete', first: '95', last: '104', pages: 10, files: 3, warn: true },
    ],
    [
      'a fractional start and digits out of range',
      counts(1, 0, 0),
      { prefix: 'A', digits: 40, start: 2.7 },
      {
        kind: 'complete',
        first: 'A000000000002',
        last: 'A000000000002',
        pages: 1,
        files: 3,
        warn: false,
      },
    ],
    [
      'a file still being counted',
      counts(3, 5),
      { prefix: 'X', digits: 4, start: 1 },
      { kind: 'partial', first: 'X0001' },
    ],
    [
      'a file that could not be counted',
      counts(3, null, 2),
      { prefix: 'X', digits: 2, start: 99 },
      { kind: 'partial', first: 'X99' },
    ],
  ])('reads right for %s', (_, pageCounts, options, note) => {
    expect(batesNote(files, pageCounts, options)).toEqual(note);
  });

  it('counts two listed files of the same name each for their own pages', () => {
    const twins = [file('/in/Contract.pdf', 'k1'), file('/other/Contract.pdf', 'k2')];
    const note = batesNote(
      twins,
      new Map([
        ['k1', 3],
        ['k2', 5],
      ]),
      DEFAULT_BATCH_OPTIONS,
    );
    expect(note).toMatchObject({ kind: 'complete', first: '000001', last: '000008', pages: 8 });
  });
});
