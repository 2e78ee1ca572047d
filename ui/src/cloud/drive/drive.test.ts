import { beforeEach, describe, expect, it, vi } from 'vitest';
import { formatSize } from '../../shell/home/formats';
import { installFakeServer, json, type FakeServer } from '../testServer';
import { downloadDriveFile, keepPdfs, listRecentDriveFiles, type DriveFile } from './drive';

vi.mock('../../bridge/tokenStore', async () => {
  const { memoryTokenStore } = await import('../testServer');
  const store = memoryTokenStore();
  store.token = 'tok';
  return { tokenStore: store };
});

const entry = (name: string, mimeType: string, id = name): DriveFile => ({
  id,
  name,
  size: 1,
  mimeType,
});

describe('keepPdfs', () => {
  it.each([
    ['Report.PDF', 'application/octet-stream', true],
    ['notes.txt', 'application/pdf', true],
    ['notes.txt', 'text/plain', false],
    ['report.pdf.txt', 'text/plain', false],
  ])('%s (%s) stays: %s', (name, mimeType, kept) => {
    expect(keepPdfs([entry(name, mimeType)])).toHaveLength(kept ? 1 : 0);
  });

  it('keeps the first 24 PDFs of 30 entries in the server’s order', () => {
    const files = Array.from({ length: 30 }, (_, index) =>
      index % 7 === 3 ? entry(`sheet${index}.xlsx`, 'x') : entry(`doc${index}.pdf`, ''),
    );
    const kept = keepPdfs(files);
    expect(kept).toHaveLength(24);
    expect(kept.map((file) => file.name)).toEqual(
      files
        .filter((file) => file.name.endsWith('.pdf'))
        .slice(0, 24)
        .map((file) => file.name),
    );
  });

  it.each([
    [1023, '1023 B'],
    [1536, '2 KB'],
    [1_572_864, '1.5 MB'],
  ])('a file of %i bytes reads %s', (bytes, text) => {
    expect(formatSize(bytes)).toBe(text);
  });
});

describe('drive requests', () => {
  let server: FakeServer;
  beforeEach(() => {
    server = installFakeServer();
  });

  it('list the answer’s files, none when it has no list', async () => {
    server.on('GET /storage/recent', () =>
      json(200, { files: [{ id: 7, name: 'a.pdf', size: 10, mimeType: 'application/pdf' }] }),
    );
    await expect(listRecentDriveFiles()).resolves.toEqual([
      { id: '7', name: 'a.pdf', size: 10, mimeType: 'application/pdf' },
    ]);
    server.on('GET /storage/recent', () => json(200, {}));
    await expect(listRecentDriveFiles()).resolves.toEqual([]);
  });

  it('fetch the signed link without the bearer token', async () => {
    const link = 'http://127.0.0.1:9000/dl/7?sig=abc';
    server.on('GET /storage/files/7/download-url', () => json(200, { url: link }));
    server.on(`GET ${link}`, () => new Response('%PDF'));
    const bytes = await downloadDriveFile('7');
    expect(new TextDecoder().decode(bytes)).toBe('%PDF');
    expect(server.sent[0]?.headers.get('Authorization')).toBe('Bearer tok');
    expect(server.sent[1]?.path).toBe(link);
    expect(server.sent[1]?.headers.has('Authorization')).toBe(false);
  });

  it.each([
    ['the link is refused', 403, 200],
    ['the download is refused', 200, 403],
  ])('fail when %s', async (_case, linkStatus, downloadStatus) => {
    const link = 'http://127.0.0.1:9000/dl/7?sig=old';
    server.on('GET /storage/files/7/download-url', () => json(linkStatus, { url: link }));
    server.on(`GET ${link}`, () => new Response('expired', { status: downloadStatus }));
    await expect(downloadDriveFile('7')).rejects.toThrow();
  });
});
