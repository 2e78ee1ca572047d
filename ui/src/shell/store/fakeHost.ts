// Test support: an in-memory host behind the mocked bridge and rendering modules. A test file
// mocks these with the factories of fakeHostModules.ts and calls `installFakeHost()` before each
// test.
import { vi } from 'vitest';
import * as bridge from '../../bridge';
import type { BlobHandle, ClientSettings } from '../../bridge';
import * as rendering from '../rendering';
import type { DocumentRenderer } from '../rendering';

/**
 * What a file or blob holds: a plain PDF, an XFA form, a damaged file, a locked one or one its
 * owner restricted (it opens without a password; strict operations refuse it).
 */
export type FakeContent = 'pdf' | 'xfa' | 'broken' | 'restricted' | `locked:${string}`;

export interface FakeRenderer extends DocumentRenderer {
  readonly blobId: number;
  readonly destroy: ReturnType<typeof vi.fn<() => Promise<void>>>;
}

export interface FakeHost {
  /** Readable paths and what they hold. */
  files: Map<string, FakeContent>;
  settings: ClientSettings;
  released: number[];
  renderers: FakeRenderer[];
  /** A new blob in the host, as an operation would return it. */
  blob(content?: FakeContent): BlobHandle;
  /** Holds every renderer open until the returned function is called. */
  pauseRenderers(): () => Promise<void>;
  /** Whether the blob was released. */
  isReleased(handle: BlobHandle): boolean;
  rendererFor(handle: BlobHandle): FakeRenderer | undefined;
}

export function installFakeHost(): FakeHost {
  let nextBlobId = 1;
  const contents = new Map<number, FakeContent>();
  let gate: Promise<void> | null = null;

  const host: FakeHost = {
    files: new Map(),
    settings: {},
    released: [],
    renderers: [],
    blob(content = 'pdf') {
      const id = nextBlobId++;
      contents.set(id, content);
      return { id, size: 1000 + id };
    },
    pauseRenderers() {
      let open!: () => void;
      gate = new Promise<void>((resolve) => (open = resolve));
      return async () => {
        gate = null;
        open();
        // Let every waiting open finish and its store update run.
        for (let i = 0; i < 10; i++) await Promise.resolve();
      };
    },
    isReleased: (handle) => host.released.includes(handle.id),
    rendererFor: (handle) => host.renderers.find((r) => r.blobId === handle.id),
  };

  vi.mocked(bridge.readPdfBlob).mockImplementation(async (path) => {
    const content = host.files.get(path);
    if (content === undefined) throw new Error('Could not read the file.');
    return host.blob(content);
  });
  vi.mocked(bridge.putBlob).mockImplementation(async () => host.blob('pdf'));
  vi.mocked(bridge.releaseBlob).mockImplementation(async (handle) => {
    host.released.push(handle.id);
  });
  vi.mocked(bridge.saveBlobHandleAs).mockResolvedValue('/saved/file.pdf');
  vi.mocked(bridge.pickPdfPath).mockResolvedValue(null);
  vi.mocked(bridge.getStartupFile).mockResolvedValue(null);
  vi.mocked(bridge.destroyWindow).mockResolvedValue(undefined);
  vi.mocked(bridge.invokeEngine).mockImplementation(async (cmd, args = {}) => {
    const content = contents.get(args.id as number);
    if (cmd === 'pdf_is_xfa') return content === 'xfa';
    if (cmd === 'pdf_count_pages') {
      if (content === 'restricted' || content?.startsWith('locked:')) {
        throw new bridge.EngineError('encrypted', 'the document is encrypted');
      }
      return 1;
    }
    throw new Error(`unexpected engine command ${cmd}`);
  });
  vi.mocked(bridge.readClientSettings).mockImplementation(async () =>
    structuredClone(host.settings),
  );
  vi.mocked(bridge.mergeClientSettings).mockImplementation(async (partial) => {
    host.settings = { ...host.settings, ...structuredClone(partial) };
    return structuredClone(host.settings);
  });

  vi.mocked(rendering.openDocumentRenderer).mockImplementation(
    async (pdf, _width, password): Promise<DocumentRenderer> => {
      if (gate) await gate;
      const content = contents.get(pdf.id);
      if (content === undefined || host.released.includes(pdf.id)) {
        throw new Error('This document is no longer available.');
      }
      if (content === 'broken') throw new bridge.EngineError('parse', 'no header');
      if (content.startsWith('locked:')) {
        if (password === undefined) throw new rendering.PdfPasswordError(false);
        if (`locked:${password}` !== content) throw new rendering.PdfPasswordError(true);
      }
      const renderer: FakeRenderer = {
        blobId: pdf.id,
        meta: [{ wPx: 1600, hPx: 2070, wPt: 612, hPt: 792 }],
        render: async () => 'blob:page',
        destroy: vi.fn(async () => {}),
      };
      host.renderers.push(renderer);
      return renderer;
    },
  );

  return host;
}
