import { beforeEach, describe, expect, it, vi } from 'vitest';
import { invoke, invokeBytes } from './ipc';
import { pickFiles } from './dialogs';
import { baseName, mediaTypeFor } from './files';

vi.mock('./ipc', () => ({ invoke: vi.fn(), invokeBytes: vi.fn() }));

describe('baseName', () => {
  it.each([
    ['C:\\docs\\a.pdf', 'a.pdf'],
    ['/home/me/Report 2024.pdf', 'Report 2024.pdf'],
    ['C:\\docs/mixed\\b.pdf', 'b.pdf'],
    ['plain.pdf', 'plain.pdf'],
    ['/tmp/', '/tmp/'],
    ['', ''],
  ])('%s → %s', (path, expected) => {
    expect(baseName(path)).toBe(expected);
  });
});

describe('mediaTypeFor', () => {
  it.each([
    ['a.pdf', 'application/pdf'],
    ['SCAN.JPEG', 'image/jpeg'],
    ['photo.jpg', 'image/jpeg'],
    ['shot.png', 'image/png'],
    ['pic.webp', 'image/webp'],
    ['letter.docx', 'application/vnd.openxmlformats-officedocument.wordprocessingml.document'],
    ['sheet.XLSX', 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet'],
    ['deck.pptx', 'application/vnd.openxmlformats-officedocument.presentationml.presentation'],
    ['archive.pdf.zip', 'application/octet-stream'],
    ['notes', 'application/octet-stream'],
    ['weird.constructor', 'application/octet-stream'],
  ])('%s → %s', (name, expected) => {
    expect(mediaTypeFor(name)).toBe(expected);
  });
});

describe('pickFiles', () => {
  const readable: Record<string, number[]> = {
    '/docs/a.pdf': [37, 80, 68, 70],
    'C:\\img\\b.PNG': [1],
  };

  beforeEach(() => {
    vi.mocked(invokeBytes).mockImplementation(async (cmd, args) => {
      const path = (args as { path: string }).path;
      const bytes = cmd === 'read_file' ? readable[path] : undefined;
      if (!bytes) throw new Error(`The file “${baseName(path)}” could not be read.`);
      return new Uint8Array(bytes).buffer;
    });
  });

  it('reads every chosen path into a named, typed file', async () => {
    vi.mocked(invoke).mockResolvedValue(['/docs/a.pdf', 'C:\\img\\b.PNG']);
    const files = await pickFiles({ name: 'Mixed', extensions: ['pdf', 'png'] }, true);
    expect(invoke).toHaveBeenCalledWith('dialog_open', {
      multiple: true,
      directory: false,
      filters: [{ name: 'Mixed', extensions: ['pdf', 'png'] }],
    });
    expect(files.map((f) => [f.name, f.type, f.size])).toEqual([
      ['a.pdf', 'application/pdf', 4],
      ['b.PNG', 'image/png', 1],
    ]);
  });

  it('fails as a whole when one of the files cannot be read', async () => {
    vi.mocked(invoke).mockResolvedValue(['/docs/a.pdf', '/docs/gone.pdf']);
    await expect(pickFiles('pdf', true)).rejects.toThrow('The file “gone.pdf” could not be read.');
  });

  it('gives nothing when the dialog is cancelled', async () => {
    vi.mocked(invoke).mockResolvedValue(null);
    await expect(pickFiles('image')).resolves.toEqual([]);
    expect(invokeBytes).not.toHaveBeenCalled();
  });
});
