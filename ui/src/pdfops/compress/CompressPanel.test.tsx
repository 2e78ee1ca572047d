import { act, fireEvent, screen, waitFor } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { renderToolPanel } from '../dock/testPanel';
import { deferred, testDocument, setUpToolTests } from '../dock/testHost';
import { progressText } from './progressText';

vi.mock('../../shell/store', () => ({ useDocument: vi.fn() }));

const env = setUpToolTests();

const staysOpenFor = vi.fn((_bytesId: number) => {});

function open() {
  staysOpenFor.mockClear();
  renderToolPanel('compress-pdf', testDocument({ blobId: 16 }), { onStaysOpenFor: staysOpenFor });
}

const smaller = (id: number) => ({
  result: { id, size: 1 },
  sizeBefore: 2_516_582,
  sizeAfter: 829_440,
});

const button = (name: string) => screen.getByRole('button', { name }) as HTMLButtonElement;

describe('the compress panel', () => {
  it.each([
    ['Light', 'light'],
    ['Strong', 'strong'],
  ])('compresses at “%s” and installs the result', async (label, level) => {
    env.host.answer('pdf_compress_pages', () => smaller(60));
    open();
    expect(screen.getByRole('group', { name: 'Compression' })).toBeTruthy();
    expect(button('Light').getAttribute('aria-pressed')).toBe('true');
    fireEvent.click(button(label));
    fireEvent.click(button('Compress'));
    await waitFor(() => expect(env.replace).toHaveBeenCalledWith({ id: 60, size: 1 }));
    const [call] = env.host.calls('pdf_compress_pages');
    expect(call).toEqual({ id: 16, level, taskId: expect.any(String) });
  });

  it('stays open over its result to give the sizes before and after', async () => {
    env.host.answer('pdf_compress_pages', () => smaller(62));
    open();
    fireEvent.click(button('Compress'));
    expect((await screen.findByRole('status')).textContent).toBe(
      'Compressed from 2.4 MB to 810 KB.',
    );
    expect(staysOpenFor).toHaveBeenCalledWith(62);
    expect(env.replace).toHaveBeenCalledWith({ id: 62, size: 1 });
  });

  it('keeps the document as it is when compressing would make it larger', async () => {
    env.host.answer('pdf_compress_pages', () => ({
      result: null,
      sizeBefore: 648_000,
      sizeAfter: 27_000_000,
    }));
    open();
    fireEvent.click(button('Compress'));
    expect((await screen.findByRole('status')).textContent).toBe(
      'This PDF is already compact; compressing would make it larger.',
    );
    expect(env.replace).not.toHaveBeenCalled();
    expect(staysOpenFor).not.toHaveBeenCalled();
    expect(screen.queryByRole('alert')).toBeNull();
    expect(button('Compress').disabled).toBe(false);
  });

  it('gives no sizes when installing the result fails', async () => {
    env.host.answer('pdf_compress_pages', () => smaller(63));
    env.replace.mockRejectedValueOnce(new Error('disk full'));
    open();
    fireEvent.click(button('Compress'));
    expect((await screen.findByRole('alert')).textContent).toBe('Could not apply this tool.');
    expect(screen.queryByText(/^Compressed from/)).toBeNull();
  });

  it('counts the pages as the host reports its own task, and only its own', async () => {
    const answer = deferred<unknown>();
    env.host.answer('pdf_compress_pages', () => answer.promise);
    open();
    fireEvent.click(button('Compress'));
    expect(button('Compress').disabled).toBe(true);
    await waitFor(() => expect(env.host.calls('pdf_compress_pages')).toHaveLength(1));
    const taskId = env.host.calls('pdf_compress_pages')[0]?.taskId;

    act(() => env.host.emit('pdf-progress', { taskId, done: 0, total: 4 }));
    expect(screen.getByText('Compressing page 1 of 4…')).toBeTruthy();
    act(() => env.host.emit('pdf-progress', { taskId: 'someone-else', done: 7, total: 9 }));
    act(() => env.host.emit('pdf-progress', { taskId, done: 2, total: 4 }));
    expect(screen.getByText('Compressing page 3 of 4…')).toBeTruthy();

    await act(async () => answer.resolve(smaller(61)));
    expect(screen.queryByText(/^Compressing page/)).toBeNull();
    // Late events of a finished task change nothing.
    act(() => env.host.emit('pdf-progress', { taskId, done: 4, total: 4 }));
    expect(screen.queryByText(/^Compressing page/)).toBeNull();
  });

  it('shows only the dock’s sentence when compressing fails', async () => {
    env.host.answer('pdf_compress_pages', () => {
      throw new Error('[internal] Could not compress a page.');
    });
    open();
    fireEvent.click(button('Compress'));
    expect((await screen.findByRole('alert')).textContent).toBe('Could not apply this tool.');
    expect(env.replace).not.toHaveBeenCalled();
  });

  it.each([
    [0, 5, 'Compressing page 1 of 5…'],
    [4, 5, 'Compressing page 5 of 5…'],
    [5, 5, 'Compressing page 5 of 5…'],
  ])('after %d of %d pages reads “%s”', (done, total, text) => {
    expect(progressText(done, total)).toBe(text);
  });
});
