import { afterEach, describe, expect, it, vi } from 'vitest';
import { EngineError, invokeEngine, invokeEngineBlob } from './engine';
import { HOST_UNAVAILABLE } from './ipc';
import { hostRefusal } from './testing';

afterEach(() => vi.unstubAllGlobals());

// The host's refusal, as each way into the host delivers it.
const throughJson = (reason: unknown) => {
  vi.stubGlobal('webkit', {
    messageHandlers: { pv: { postMessage: () => Promise.reject(reason) } },
  });
  return invokeEngine('pdf_extract_pages', { id: 3, indices: [9] });
};
const throughBytes = (body: string) => {
  vi.stubGlobal('fetch', async () => new Response(body, { status: 400 }));
  return invokeEngineBlob('renderer_render', { handle: 1, page: 9, width: 800 });
};
// The text the host sends: a refusal's JSON, or (from WebKit itself) plain words.
const refusal = (message: string, kind?: string) => hostRefusal(message, kind).message;

describe('the engine client', () => {
  it.each([
    ['encrypted', 'strict load met /Encrypt'],
    ['invalid-argument', 'page 9 of 4'],
    ['parse', 'no header\nsecond line'],
  ])('reports a host failure of kind %s as an EngineError with its cause', async (kind, cause) => {
    const text = refusal(cause, kind);
    for (const failed of [throughJson(new Error(text)), throughBytes(text)]) {
      const error = await failed.catch((e: unknown) => e);
      expect(error).toBeInstanceOf(EngineError);
      expect(error).toMatchObject({ kind, message: cause });
    }
  });

  it.each([
    ['a host sentence', refusal('This document is no longer available.')],
    ['an unknown kind', refusal('no space', 'disk-full')],
    ['a bracketed word in plain text', '[parse] bad'],
  ])('lets %s through as a plain failure with its words', async (_, text) => {
    const words = text.startsWith('{') ? (JSON.parse(text) as { message: string }).message : text;
    for (const failed of [throughJson(new Error(text)), throughBytes(text)]) {
      const error = await failed.catch((e: unknown) => e);
      expect(error).toBeInstanceOf(Error);
      expect(error).not.toBeInstanceOf(EngineError);
      expect((error as Error).message).toBe(words);
    }
  });

  it('lets a missing host through with its sentence', async () => {
    vi.stubGlobal('webkit', undefined);
    await expect(invokeEngine('pdf_count_pages', { id: 3 })).rejects.toThrow(
      new Error(HOST_UNAVAILABLE),
    );
  });
});
