import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { BlobHandle } from '../../bridge/blobs';
import { installTestHost, type TestHost } from '../dock/testHost';
import { setPickedFiles } from '../pages/pickedFiles';
import { ImagesToPdfPage } from './ImagesToPdfPage';
import { imageTypeOf } from './imagesToPdf';

vi.mock('../../shell/widgets', async (original) => ({
  ...(await original<typeof import('../../shell/widgets')>()),
  FileDropArea: (await import('../pages/pickedFiles')).PickedFilesDropArea,
}));
vi.mock('../../bridge/blobs', () => {
  let next = 300;
  return {
    putBlob: vi.fn(async () => ({ id: next++, size: 1 })),
    releaseBlob: vi.fn(async () => {}),
  };
});

let host: TestHost;
type OpenResult = (pdf: BlobHandle, name: string) => Promise<void>;
let openResult: ReturnType<typeof vi.fn<OpenResult>>;

beforeEach(() => {
  host = installTestHost({ pdf_images_to_pdf: () => ({ id: 90, size: 10 }) });
  openResult = vi.fn<OpenResult>(async () => {});
  vi.spyOn(console, 'error').mockImplementation(() => {});
  vi.stubGlobal(
    'URL',
    Object.assign(URL, {
      createObjectURL: vi.fn(() => `blob:${Math.random()}`),
      revokeObjectURL: vi.fn(),
    }),
  );
});
afterEach(cleanup);

const file = (name: string) => new File([new Uint8Array([1, 2, 3])], name);
const button = (name: string | RegExp) => screen.getByRole('button', { name });

describe('imageTypeOf', () => {
  it.each([
    ['scan.PNG', 'image/png'],
    ['a.jpg', 'image/jpeg'],
    ['b.JPEG', 'image/jpeg'],
    ['c.webp', 'image/webp'],
    ['d.gif', ''],
  ])('%s is %s', (name, type) => expect(imageTypeOf(name)).toBe(type));
});

describe('ImagesToPdfPage', () => {
  it('sends the images in order with their quarter turns and opens the result', async () => {
    setPickedFiles([file('one.png'), file('two.JPG')]);
    render(<ImagesToPdfPage openResult={openResult} />);
    fireEvent.click(button('Add images'));
    expect(button('Make PDF (2 images)')).toBeTruthy();
    const [rotateFirst] = screen.getAllByRole('button', { name: 'Rotate' });
    // Four turns bring the first image back to where it was; the second gets one.
    for (let i = 0; i < 4; i += 1) fireEvent.click(rotateFirst!);
    fireEvent.click(screen.getAllByRole('button', { name: 'Rotate' })[1]!);
    fireEvent.click(button('Make PDF (2 images)'));
    await waitFor(() =>
      expect(openResult).toHaveBeenCalledWith({ id: 90, size: 10 }, 'images.pdf'),
    );
    expect(host.calls('pdf_images_to_pdf')[0]).toEqual({
      images: [
        { id: 300, name: 'one.png', type: 'image/png', rotation: 0 },
        { id: 301, name: 'two.JPG', type: 'image/jpeg', rotation: 90 },
      ],
    });
  });

  it('says it could not build the PDF and keeps the list for another try', async () => {
    host.answer('pdf_images_to_pdf', () => {
      throw new Error('[parse] not a readable JPEG image');
    });
    setPickedFiles([file('photo.webp')]);
    render(<ImagesToPdfPage openResult={openResult} />);
    fireEvent.click(button('Add images'));
    fireEvent.click(button('Make PDF (1 image)'));
    expect((await screen.findByRole('alert')).textContent).toBe('Could not build the PDF.');
    expect(openResult).not.toHaveBeenCalled();
    fireEvent.click(button('Remove'));
    expect(screen.queryByRole('button', { name: /Make PDF/ })).toBeNull();
  });
});
