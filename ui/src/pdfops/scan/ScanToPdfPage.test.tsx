import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, expect, it, vi } from 'vitest';
import type { BlobHandle } from '../../bridge/blobs';
import { installTestHost, type TestHost } from '../dock/testHost';
import { setPickedFiles } from '../pages/pickedFiles';
import { cleanScan } from './cleanScan';
import { ScanToPdfPage } from './ScanToPdfPage';

vi.mock('../../shell/widgets', async (original) => ({
  ...(await original<typeof import('../../shell/widgets')>()),
  FileDropArea: (await import('../pages/pickedFiles')).PickedFilesDropArea,
}));
vi.mock('../../bridge/blobs', () => {
  let next = 400;
  return {
    putBlob: vi.fn(async () => ({ id: next++, size: 1 })),
    releaseBlob: vi.fn(async () => {}),
  };
});
// The canvas work needs a real browser; the page's flow is what is tested here.
vi.mock('./cleanScan', async (original) => ({
  ...(await original<typeof import('./cleanScan')>()),
  cleanScan: vi.fn(async () => ({
    blob: new Blob([new Uint8Array([1])]),
    width: 20,
    height: 10,
    type: 'image/png',
  })),
}));

type OpenResult = (pdf: BlobHandle, name: string) => Promise<void>;
let host: TestHost;
let openResult: ReturnType<typeof vi.fn<OpenResult>>;

beforeEach(() => {
  host = installTestHost({ pdf_scan_to_pdf: () => ({ id: 91, size: 10 }) });
  openResult = vi.fn<OpenResult>(async () => {});
  vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(cleanup);

const file = (name: string) => new File([new Uint8Array([1])], name);
const button = (name: string | RegExp) => screen.getByRole('button', { name });

it('cleans every page in the chosen look and places them as chosen', async () => {
  setPickedFiles([file('a.jpg'), file('b.jpg')]);
  render(<ScanToPdfPage openResult={openResult} />);
  fireEvent.click(button('Add photographed pages'));
  expect(screen.getByText('2 pages added')).toBeTruthy();
  fireEvent.click(button('Greyscale'));
  fireEvent.click(button('Match image'));
  fireEvent.click(button('Make PDF'));
  await waitFor(() => expect(openResult).toHaveBeenCalledWith({ id: 91, size: 10 }, 'scan.pdf'));
  expect(vi.mocked(cleanScan).mock.calls.map(([, look]) => look)).toEqual(['grey', 'grey']);
  const [call] = host.calls('pdf_scan_to_pdf');
  expect(call?.pageSize).toBe('match');
  expect(call?.images).toEqual([
    { id: 400, width: 20, height: 10, type: 'image/png' },
    { id: 401, width: 20, height: 10, type: 'image/png' },
  ]);
});

it('says it could not build the scan, and Clear starts over', async () => {
  vi.mocked(cleanScan).mockRejectedValueOnce(new Error('toBlob failed'));
  setPickedFiles([file('a.jpg')]);
  render(<ScanToPdfPage openResult={openResult} />);
  fireEvent.click(button('Add photographed pages'));
  expect(screen.getByText('1 page added')).toBeTruthy();
  fireEvent.click(button('Make PDF'));
  expect((await screen.findByRole('alert')).textContent).toBe('Could not build the scan.');
  fireEvent.click(button('Clear'));
  expect(screen.queryByRole('button', { name: 'Make PDF' })).toBeNull();
});
