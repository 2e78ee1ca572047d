import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installTestHost } from '../../pdfops/dock/testHost';
import { SignInRequiredError } from './cloud';
import { LAYOUT_FALLBACK, requestEditLayout } from './requestEditLayout';

const API = 'http://127.0.0.1:9/api';
let fetchMock: ReturnType<typeof vi.fn>;

beforeEach(() => {
  installTestHost({ app_endpoints: () => ({ apiBase: API, webOrigin: 'http://127.0.0.1:9' }) });
  fetchMock = vi.fn();
  vi.stubGlobal('fetch', fetchMock);
});

afterEach(() => vi.unstubAllGlobals());

const json = (status: number, body: unknown) =>
  new Response(JSON.stringify(body), { status, headers: { 'Content-Type': 'application/json' } });

describe('requestEditLayout', () => {
  it('posts the document as the multipart part "file" under its name and reads the layout', async () => {
    const layout = { pages: [{ width: 612, height: 792, words: [] }], fonts: {} };
    fetchMock.mockResolvedValue(json(200, layout));
    const bytes = new TextEncoder().encode('%PDF-1.7 test').buffer;
    await expect(requestEditLayout(bytes, 'Report.pdf')).resolves.toEqual(layout);
    const [url, init] = fetchMock.mock.calls[0] as [string, RequestInit];
    expect(url).toBe(`${API}/convert/edit-layout`);
    expect(init.method).toBe('POST');
    const file = (init.body as FormData).get('file') as File;
    expect([file.name, file.type, await file.text()]).toEqual([
      'Report.pdf',
      'application/pdf',
      '%PDF-1.7 test',
    ]);
  });

  it.each([
    [
      'a 401 asks for sign-in',
      json(401, { message: 'Unauthorized' }),
      SignInRequiredError.name,
      'Please sign in to use this tool.',
    ],
    [
      'a refusal gives the server’s message',
      json(422, { message: 'Too many pages.' }),
      'Error',
      'Too many pages.',
    ],
    [
      'or the first of its messages',
      json(400, { message: ['File is empty.', 'x'] }),
      'Error',
      'File is empty.',
    ],
    [
      'or the fallback',
      new Response('<html>Bad gateway</html>', { status: 502 }),
      'Error',
      LAYOUT_FALLBACK,
    ],
  ])('%s', async (_case, response, name, message) => {
    fetchMock.mockResolvedValue(response);
    const failure = await requestEditLayout(new ArrayBuffer(4), 'a.pdf').catch((e: unknown) => e);
    expect([(failure as Error).name, (failure as Error).message]).toEqual([name, message]);
  });
});
