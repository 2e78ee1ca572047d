import { Buffer } from 'node:buffer';
import { describe, expect, it, vi } from 'vitest';
import { invoke, invokeBytes } from '../../bridge/ipc';
import { invokeRefusal } from '../../bridge/testing';
import {
  extractText,
  findText,
  measureContentBounds,
  renderAllPages,
  renderFirstPagePreview,
} from './pages';

// The real event bus stays, so progress goes through the same path as the host's events.
vi.mock('../../bridge/ipc', async (importOriginal) => ({
  ...(await importOriginal<typeof import('../../bridge/ipc')>()),
  invoke: vi.fn(),
  invokeBytes: vi.fn(),
}));

const pdf = { id: 9, size: 5000 };

type Commands = Record<string, (args: Record<string, unknown>) => unknown>;

/** A host answering the listed commands; blob_get serves `stored`, blob_release is recorded. */
function host(commands: Commands, stored: Record<number, Uint8Array | Error> = {}) {
  const released: number[] = [];
  vi.mocked(invoke).mockImplementation(async (cmd, args = {}) => {
    if (cmd === 'blob_release') {
      released.push(args.id as number);
      return null;
    }
    const answer = commands[cmd];
    if (!answer) throw new Error(`unexpected command ${cmd}`);
    return answer(args);
  });
  vi.mocked(invokeBytes).mockImplementation(async (cmd, args = {}) => {
    const bytes = cmd === 'blob_get' ? stored[args.id as number] : undefined;
    if (bytes === undefined) throw new Error(`unexpected command ${cmd}`);
    if (bytes instanceof Error) throw bytes;
    return bytes.slice().buffer;
  });
  return { released };
}

const emit = (event: string, payload: unknown) => window.__pvHost?.emit(event, payload);
const base64 = (bytes: Uint8Array) => Buffer.from(bytes).toString('base64');
const image = (id: number) => ({ id, size: 4 });

describe('renderAllPages', () => {
  // Large enough to need more than one pass of the base64 conversion.
  const big = Uint8Array.from({ length: 100_003 }, (_, i) => (i * 31) % 256);
  const small = new Uint8Array([0x89, 0x50, 0x4e, 0x47]);

  it('turns every page into a PNG data: URL with its size and releases the images', async () => {
    const { released } = host(
      {
        pdf_render_all_pages: () => [
          { image: image(101), wPx: 900, hPx: 1165, wPt: 612, hPt: 792 },
          { image: image(102), wPx: 900, hPx: 637, wPt: 842, hPt: 595.5 },
        ],
      },
      { 101: small, 102: big },
    );
    const pages = await renderAllPages(pdf);
    expect(invoke).toHaveBeenCalledWith('pdf_render_all_pages', { id: 9, width: 900 });
    expect(pages).toEqual([
      { dataUrl: 'data:image/png;base64,iVBORw==', wPx: 900, hPx: 1165, wPt: 612, hPt: 792 },
      {
        dataUrl: `data:image/png;base64,${base64(big)}`,
        wPx: 900,
        hPx: 637,
        wPt: 842,
        hPt: 595.5,
      },
    ]);
    expect(released.sort()).toEqual([101, 102]);
  });

  it('releases every image, fetched or not, when one cannot be fetched', async () => {
    const { released } = host(
      {
        pdf_render_all_pages: () =>
          [201, 202, 203].map((id) => ({ image: image(id), wPx: 1, hPx: 1, wPt: 1, hPt: 1 })),
      },
      { 201: small, 202: new Error('This document is no longer available.'), 203: small },
    );
    await expect(renderAllPages(pdf, 300)).rejects.toThrow('This document is no longer available.');
    expect(released.sort()).toEqual([201, 202, 203]);
  });
});

describe('renderFirstPagePreview', () => {
  const jpeg = new Uint8Array([0xff, 0xd8, 0xff, 0xe0, 7]);

  it('gives the first page as a JPEG data: URL with the page count', async () => {
    const { released } = host(
      { pdf_first_page_preview: () => ({ image: image(301), pageCount: 12 }) },
      { 301: jpeg },
    );
    await expect(renderFirstPagePreview(pdf)).resolves.toEqual({
      dataUrl: `data:image/jpeg;base64,${base64(jpeg)}`,
      pageCount: 12,
    });
    expect(invoke).toHaveBeenCalledWith('pdf_first_page_preview', {
      id: 9,
      width: 480,
      timeLimitMs: 10000,
    });
    expect(released).toEqual([301]);
  });

  it.each([
    {
      case: 'the host has no preview',
      answer: () => null,
      released: [],
    },
    {
      case: 'the engine fails',
      answer: () => {
        throw invokeRefusal('not a PDF', 'parse');
      },
      released: [],
    },
    {
      case: 'the host is unreachable',
      answer: () => {
        throw new Error('The desktop host is not available.');
      },
      released: [],
    },
    {
      case: 'the image cannot be fetched',
      answer: () => ({ image: image(302), pageCount: 3 }),
      released: [302],
    },
  ])('gives null when $case', async ({ answer, released: expected }) => {
    const { released } = host(
      { pdf_first_page_preview: answer },
      { 302: new Error('This document is no longer available.') },
    );
    await expect(renderFirstPagePreview(pdf, 200, 500)).resolves.toBeNull();
    expect(released).toEqual(expected);
  });
});

describe('measureContentBounds', () => {
  const bounds = [{ nx: 0.1, ny: 0.05, nw: 0.8, nh: 0.9 }, null];

  it.each([
    { case: 'succeeds', fails: false },
    { case: 'fails', fails: true },
  ])('forwards only its own progress and stops listening when it $case', async ({ fails }) => {
    let ownTask: unknown;
    host({
      pdf_content_bounds: (args) => {
        ownTask = args.taskId;
        emit('pdf-progress', { taskId: 'someone-else', done: 1, total: 40 });
        emit('pdf-progress', { taskId: ownTask, done: 1, total: 2 });
        emit('pdf-progress', { taskId: 'someone-else', done: 2, total: 40 });
        emit('pdf-progress', { taskId: ownTask, done: 2, total: 2 });
        if (fails) throw invokeRefusal('stopped', 'cancelled');
        return bounds;
      },
    });
    const onProgress = vi.fn();
    const result = measureContentBounds(pdf, onProgress);
    if (fails) await expect(result).rejects.toMatchObject({ kind: 'cancelled' });
    else await expect(result).resolves.toEqual(bounds);

    expect(invoke).toHaveBeenCalledWith('pdf_content_bounds', {
      id: 9,
      width: 300,
      taskId: ownTask,
    });
    emit('pdf-progress', { taskId: ownTask, done: 2, total: 2 });
    expect(onProgress.mock.calls).toEqual([
      [1, 2],
      [2, 2],
    ]);
  });

  it('gives each measurement its own task', async () => {
    const tasks: unknown[] = [];
    host({
      pdf_content_bounds: (args) => {
        tasks.push(args.taskId);
        return [];
      },
    });
    await measureContentBounds(pdf);
    await measureContentBounds(pdf, undefined, 120);
    expect(tasks[0]).toEqual(expect.any(String));
    expect(tasks[1]).not.toEqual(tasks[0]);
  });
});

describe('text', () => {
  it('extracts at the given width', async () => {
    const extraction = {
      pages: [
        {
          width: 800,
          height: 1035,
          spans: [
            { str: 'Hi', left: 10, top: 20, width: 14, fontSize: 12, angle: 0, fontName: 'F1' },
          ],
          text: 'Hi\n',
          styles: { F1: { fontFamily: 'serif' } },
        },
      ],
      fullText: 'Hi\n',
    };
    host({ pdf_extract_text: () => extraction });
    await expect(extractText(pdf)).resolves.toEqual(extraction);
    await extractText(pdf, 1600);
    await extractText(pdf, 800, 'open sesame');
    expect(vi.mocked(invoke).mock.calls).toEqual([
      ['pdf_extract_text', { id: 9, width: 800 }],
      ['pdf_extract_text', { id: 9, width: 1600 }],
      ['pdf_extract_text', { id: 9, width: 800, password: 'open sesame' }],
    ]);
  });

  it.each(['', '   ', '\t\n '])(
    'finds nothing for the blank term %j without asking',
    async (term) => {
      host({});
      await expect(findText(pdf, term)).resolves.toEqual([]);
      expect(invoke).not.toHaveBeenCalled();
    },
  );

  it('looks for the trimmed term', async () => {
    const boxes = [{ page: 1, nx: 0.2, ny: 0.3, nw: 0.1, nh: 0.02 }];
    host({ pdf_find_text: () => boxes });
    await expect(findText(pdf, '  total due ')).resolves.toEqual(boxes);
    expect(invoke).toHaveBeenCalledExactlyOnceWith('pdf_find_text', { id: 9, term: 'total due' });
  });

  it('opens an encrypted document with the password the user typed', async () => {
    host({ pdf_find_text: () => [] });
    await findText(pdf, 'total', '');
    await findText(pdf, 'total', 'open sesame');
    expect(vi.mocked(invoke).mock.calls).toEqual([
      ['pdf_find_text', { id: 9, term: 'total', password: '' }],
      ['pdf_find_text', { id: 9, term: 'total', password: 'open sesame' }],
    ]);
  });
});
