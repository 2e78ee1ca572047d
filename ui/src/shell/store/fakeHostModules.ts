// The mocked modules the fake host (fakeHost.ts) stands behind, for vi.mock. vi.mock factories
// are hoisted above a test file's imports, so a test loads these lazily:
//   vi.mock('../../bridge', (original) => import('../store/fakeHostModules').then((m) => m.bridgeModule(original)));
//   vi.mock('../rendering', (original) => import('../store/fakeHostModules').then((m) => m.renderingModule(original)));
// This file must not import the modules it stands in for.
import { vi } from 'vitest';

type ImportOriginal = <T = unknown>() => Promise<T>;

/** The bridge with the calls the document store makes replaced by mocks the fake host answers. */
export async function bridgeModule(importOriginal: ImportOriginal) {
  return {
    ...(await importOriginal<Record<string, unknown>>()),
    readPdfBlob: vi.fn(),
    putBlob: vi.fn(),
    releaseBlob: vi.fn(),
    saveBlobHandleAs: vi.fn(),
    pickPdfPath: vi.fn(),
    getStartupFile: vi.fn(),
    destroyWindow: vi.fn(),
    invokeEngine: vi.fn(),
    readClientSettings: vi.fn(),
    mergeClientSettings: vi.fn(),
  };
}

/** The rendering module with its renderer opened by the fake host. */
export async function renderingModule(importOriginal: ImportOriginal) {
  return { ...(await importOriginal<Record<string, unknown>>()), openDocumentRenderer: vi.fn() };
}
