import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { deferred, testDocument, setUpToolTests } from '../dock/testHost';
import { RotateEditor } from './RotateEditor';

vi.mock('../../shell/store', () => ({ useDocument: vi.fn() }));

const env = setUpToolTests({ pdf_rebuild_pages: () => ({ id: 80, size: 1 }) });

function open(pages = 3) {
  const doc = testDocument({ pages, blobId: 24 });
  const onClose = vi.fn();
  const view = render(<RotateEditor doc={doc} zoom={1} onClose={onClose} />);
  return { doc, onClose, view };
}

const button = (name: string) => screen.getByRole('button', { name }) as HTMLButtonElement;
const dock = () => within(screen.getByRole('complementary', { name: 'Rotate pages' }));
/** The turn shown on page n's tile. */
const turnOf = (n: number) =>
  (
    within(button(`View page ${n} full size`)).getByRole('img', {
      name: `Page ${n}`,
    }) as HTMLImageElement
  ).style.transform;

describe('the rotate editor', () => {
  it('renders the thumbnails one page at a time, in order, at 240 px', async () => {
    const doc = testDocument({ pages: 3 });
    const first = deferred<string>();
    doc.renderer.render.mockImplementation(async (page: number, width: number) =>
      page === 0 ? first.promise : `blob:p${page}@${width}`,
    );
    render(<RotateEditor doc={doc} zoom={1} onClose={() => {}} />);
    await act(async () => {});
    expect(doc.renderer.render.mock.calls).toEqual([[0, 240]]);

    await act(async () => first.resolve('blob:p0@240'));
    await waitFor(() => expect(screen.getAllByRole('img')).toHaveLength(3));
    expect(doc.renderer.render.mock.calls).toEqual([
      [0, 240],
      [1, 240],
      [2, 240],
    ]);
    expect((screen.getByRole('img', { name: 'Page 2' }) as HTMLImageElement).src).toBe(
      'blob:p1@240',
    );
  });

  it('goes on past a page that fails, which keeps its spinner', async () => {
    const doc = testDocument({ pages: 3 });
    doc.renderer.render.mockImplementation(async (page: number) => {
      if (page === 1) throw new Error('render failed');
      return `blob:p${page}`;
    });
    render(<RotateEditor doc={doc} zoom={1} onClose={() => {}} />);
    await waitFor(() => expect(screen.getAllByRole('img')).toHaveLength(2));
    expect(screen.queryByRole('img', { name: 'Page 2' })).toBeNull();
    expect(button('View page 2 full size').querySelector('.viewer-spinner')).not.toBeNull();
  });

  it('stops rendering once it is closed', async () => {
    const doc = testDocument({ pages: 50 });
    const first = deferred<string>();
    doc.renderer.render.mockImplementation(() => first.promise);
    const view = render(<RotateEditor doc={doc} zoom={1} onClose={() => {}} />);
    await act(async () => {});
    view.unmount();
    await act(async () => first.resolve('blob:p0'));
    expect(doc.renderer.render.mock.calls).toEqual([[0, 240]]);
  });

  it.each([
    [1, 1, '460px', '595px'],
    [3, 1.15, '288px', '373px'],
    [8, 0.5, '79px', '102px'],
  ])('sizes the tiles of %d pages at zoom %d to %s by %s', (pages, zoom, width, height) => {
    const doc = testDocument({ pages });
    render(<RotateEditor doc={doc} zoom={zoom} onClose={() => {}} />);
    const tile = button('View page 1 full size');
    expect(tile.parentElement?.style.width).toBe(width);
    expect(tile.style.height).toBe(height);
  });

  it('offers each page as a tile with its own turn buttons', async () => {
    open(3);
    await waitFor(() => expect(screen.getAllByRole('img')).toHaveLength(3));
    const tile = button('View page 2 full size');
    expect(tile.title).toBe('View this page');
    expect(button('Rotate page 2 left').title).toBe('Rotate left');
    expect(button('Rotate page 2 right').title).toBe('Rotate right');
    expect(screen.getByText('2')).toBeTruthy();

    fireEvent.click(button('Rotate page 2 right'));
    expect(turnOf(2)).toBe('rotate(90deg) scale(0.7729468599033816)');
    fireEvent.click(button('Rotate page 2 right'));
    expect(turnOf(2)).toBe('rotate(180deg)');
    fireEvent.click(button('Rotate page 3 left'));
    expect(turnOf(3)).toBe('rotate(270deg) scale(0.7729468599033816)');
    expect(turnOf(1)).toBe('rotate(0deg)');
  });

  it('turns all pages, undoes, redoes and resets from its dock', async () => {
    open(2);
    await waitFor(() => expect(screen.getAllByRole('img')).toHaveLength(2));
    const save = dock().getByRole('button', { name: 'Save changes' }) as HTMLButtonElement;
    const reset = dock().getByRole('button', { name: 'Reset all' }) as HTMLButtonElement;
    const undo = dock().getByRole('button', { name: 'Undo' }) as HTMLButtonElement;
    const redo = dock().getByRole('button', { name: 'Redo' }) as HTMLButtonElement;
    expect([save.disabled, reset.disabled, undo.disabled, redo.disabled]).toEqual([
      true,
      true,
      true,
      true,
    ]);

    const all = within(screen.getByRole('group', { name: 'Rotate all pages' }));
    fireEvent.click(all.getByRole('button', { name: '⟲ Left' }));
    expect([turnOf(1), turnOf(2)]).toEqual([
      'rotate(270deg) scale(0.7729468599033816)',
      'rotate(270deg) scale(0.7729468599033816)',
    ]);
    expect([save.disabled, reset.disabled, undo.disabled]).toEqual([false, false, false]);
    fireEvent.click(all.getByRole('button', { name: '⟳ Right' }));
    fireEvent.click(all.getByRole('button', { name: '⟳ Right' }));
    expect(turnOf(1)).toBe('rotate(90deg) scale(0.7729468599033816)');

    fireEvent.click(undo);
    expect(turnOf(1)).toBe('rotate(0deg)');
    expect(save.disabled).toBe(true);
    fireEvent.click(redo);
    expect(turnOf(1)).toBe('rotate(90deg) scale(0.7729468599033816)');
    fireEvent.click(reset);
    expect([turnOf(1), turnOf(2)]).toEqual(['rotate(0deg)', 'rotate(0deg)']);
    expect(reset.disabled).toBe(true);
    fireEvent.click(undo);
    expect(turnOf(2)).toBe('rotate(90deg) scale(0.7729468599033816)');
  });

  it('keeps a one-page document plain: no “Rotate all pages”, no number, “Reset”', async () => {
    open(1);
    await waitFor(() => expect(screen.getAllByRole('img')).toHaveLength(1));
    expect(screen.queryByRole('group', { name: 'Rotate all pages' })).toBeNull();
    expect(screen.queryByText('1')).toBeNull();
    expect(dock().getByRole('button', { name: 'Reset' })).toBeTruthy();
    expect(dock().queryByRole('button', { name: 'Reset all' })).toBeNull();
  });

  it('saves the turns as a rebuild of the document, then installs it and closes', async () => {
    const { onClose } = open(3);
    fireEvent.click(button('Rotate page 1 right'));
    fireEvent.click(button('Rotate page 3 left'));
    fireEvent.click(dock().getByRole('button', { name: 'Save changes' }));
    await waitFor(() => expect(onClose).toHaveBeenCalledOnce());
    expect(env.host.calls('pdf_rebuild_pages')).toEqual([
      {
        ids: [24],
        refs: [
          { fileIndex: 0, pageIndex: 0, rotation: 90 },
          { fileIndex: 0, pageIndex: 1, rotation: 0 },
          { fileIndex: 0, pageIndex: 2, rotation: 270 },
        ],
      },
    ]);
    expect(env.replace).toHaveBeenCalledExactlyOnceWith({ id: 80, size: 1 });
  });

  it('keeps its turns and says so when saving fails', async () => {
    env.host.answer('pdf_rebuild_pages', () => {
      throw new Error('[parse] damaged beyond repair');
    });
    const { onClose } = open(2);
    fireEvent.click(button('Rotate page 2 right'));
    fireEvent.click(dock().getByRole('button', { name: 'Save changes' }));
    expect((await screen.findByRole('alert')).textContent).toBe('Could not rotate the PDF.');
    expect(onClose).not.toHaveBeenCalled();
    expect(env.replace).not.toHaveBeenCalled();
    expect(turnOf(2)).toBe('rotate(90deg) scale(0.7729468599033816)');
    expect(
      (dock().getByRole('button', { name: 'Save changes' }) as HTMLButtonElement).disabled,
    ).toBe(false);
  });

  it('closes from the dock’s close button', () => {
    const { onClose } = open(2);
    fireEvent.click(dock().getByRole('button', { name: 'Close' }));
    expect(onClose).toHaveBeenCalledOnce();
  });
});

describe('the rotate editor’s page preview', () => {
  it('shows the page large, turned, and steps and turns from there', async () => {
    const { doc } = open(3);
    await waitFor(() => expect(screen.getAllByRole('img')).toHaveLength(3));
    fireEvent.click(button('Rotate page 2 right'));
    fireEvent.click(button('View page 2 full size'));

    const preview = within(await screen.findByRole('dialog', { name: 'Page 2' }));
    expect(preview.getByText('2 of 3')).toBeTruthy();
    const large = (await preview.findByRole('img', { name: 'Page 2' })) as HTMLImageElement;
    expect(preview.getAllByRole('img')).toEqual([large]);
    expect(large.src).toBe('blob:p1@1400');
    expect(large.style.transform).toBe('rotate(90deg)');

    fireEvent.click(preview.getByRole('button', { name: 'Rotate right' }));
    expect(large.style.transform).toBe('rotate(180deg)');
    expect(turnOf(2)).toBe('rotate(180deg)');
    expect(preview.getByRole('button', { name: 'Rotate left' }).title).toBe('Rotate left');

    fireEvent.click(preview.getByRole('button', { name: 'Next page' }));
    const last = within(await screen.findByRole('dialog', { name: 'Page 3' }));
    expect(last.getByText('3 of 3')).toBeTruthy();
    expect(last.queryByRole('button', { name: 'Next page' })).toBeNull();
    fireEvent.click(last.getByRole('button', { name: 'Rotate left' }));
    expect(turnOf(3)).toBe('rotate(270deg) scale(0.7729468599033816)');

    fireEvent.click(last.getByRole('button', { name: 'Previous page' }));
    fireEvent.click(await screen.findByRole('button', { name: 'Previous page' }));
    const first = within(await screen.findByRole('dialog', { name: 'Page 1' }));
    expect(first.queryByRole('button', { name: 'Previous page' })).toBeNull();

    const large1400 = doc.renderer.render.mock.calls.filter(([, width]) => width === 1400);
    expect(large1400.map(([page]) => page)).toEqual([1, 2, 0]);
    fireEvent.click(first.getByRole('button', { name: 'Close preview' }));
    expect(screen.queryByRole('dialog')).toBeNull();
  });
});
