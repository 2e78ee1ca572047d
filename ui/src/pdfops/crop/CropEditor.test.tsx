import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { deferred, testDocument, setUpToolTests } from '../dock/testHost';
import { CropEditor } from './CropEditor';

vi.mock('../../shell/store', () => ({ useDocument: vi.fn() }));

const env = setUpToolTests({ pdf_crop_pages: () => ({ id: 95, size: 1 }) });

function open(pages = 2) {
  const onClose = vi.fn();
  const view = render(
    <CropEditor
      doc={testDocument({ pages, blobId: 26 })}
      zoom={1}
      scrollTarget={null}
      onScrollTarget={() => {}}
      onCurrentPage={() => {}}
      onPageCount={() => {}}
      onClose={onClose}
    />,
  );
  return { onClose, view };
}

const dock = () => within(screen.getByRole('complementary', { name: 'Crop pages' }));
const cropButton = () => dock().getByRole('button', { name: 'Crop' }) as HTMLButtonElement;
const slider = () => dock().getByRole('slider') as HTMLInputElement;
/** The crop box as drawn on every page, in percent. */
function boxes(container: HTMLElement) {
  return [...container.querySelectorAll<HTMLElement>('.crop-box')].map((box) =>
    [box.style.left, box.style.top, box.style.width, box.style.height].map(
      (v) => Math.round(parseFloat(v) * 100) / 100,
    ),
  );
}

describe('the crop editor', () => {
  it('lays the 6% margin box over every page and offers its quick settings', () => {
    // jsdom lays nothing out: a viewer tall enough to show all three pages, which it then has.
    vi.spyOn(HTMLElement.prototype, 'clientHeight', 'get').mockReturnValue(4000);
    const { view } = open(3);
    expect(boxes(view.container)).toEqual([
      [6, 6, 88, 88],
      [6, 6, 88, 88],
      [6, 6, 88, 88],
    ]);
    expect(dock().getByRole('heading').textContent).toBe('Crop pages');
    expect(dock().getByText('Applies to every page.')).toBeTruthy();
    expect(dock().getByText('Lossless: it narrows the visible area.')).toBeTruthy();
    expect(screen.getByRole('group', { name: 'Quick set' })).toBeTruthy();
    expect(dock().getByLabelText('Even margin: 6%')).toBe(slider());
    expect([slider().min, slider().max, slider().step, slider().value]).toEqual([
      '0',
      '25',
      '1',
      '6',
    ]);
    expect(cropButton().disabled).toBe(false);
  });

  it('follows the margin slider, and cannot crop at 0', () => {
    const { view } = open(1);
    fireEvent.change(slider(), { target: { value: '25' } });
    expect(dock().getByLabelText('Even margin: 25%')).toBeTruthy();
    expect(boxes(view.container)).toEqual([[25, 25, 50, 50]]);
    fireEvent.change(slider(), { target: { value: '0' } });
    expect(boxes(view.container)).toEqual([[0, 0, 100, 100]]);
    expect(cropButton().disabled).toBe(true);
  });

  it('sets the whole page without moving the slider, and then cannot crop', () => {
    const { view } = open(1);
    fireEvent.click(dock().getByRole('button', { name: 'Whole page' }));
    expect(boxes(view.container)).toEqual([[0, 0, 100, 100]]);
    expect(slider().value).toBe('6');
    expect(cropButton().disabled).toBe(true);
  });

  it('trims to every page’s content with a hundredth to spare, counting pages as it goes', async () => {
    const answer = deferred<unknown>();
    env.host.answer('pdf_content_bounds', () => answer.promise);
    const { view } = open(2);
    const autoTrim = dock().getByRole('button', { name: 'Auto-trim' }) as HTMLButtonElement;
    fireEvent.click(autoTrim);
    await waitFor(() => expect(env.host.calls('pdf_content_bounds')).toHaveLength(1));
    const { id, width, taskId } = env.host.calls('pdf_content_bounds')[0] ?? {};
    expect([id, width]).toEqual([26, 300]);
    expect(autoTrim.disabled).toBe(true);
    expect(cropButton().disabled).toBe(true);

    act(() => env.host.emit('pdf-progress', { taskId, done: 1, total: 2 }));
    expect(screen.getByText('Measuring page 2 of 2…')).toBeTruthy();

    await act(async () =>
      answer.resolve([
        { nx: 0.1, ny: 0.02, nw: 0.7, nh: 0.88 },
        // The second page's page number sits below and left of the first page's content.
        { nx: 0.05, ny: 0.2, nw: 0.5, nh: 0.75 },
      ]),
    );
    expect(boxes(view.container)).toEqual([
      [4, 1, 77, 95],
      [4, 1, 77, 95],
    ]);
    expect(screen.queryByText(/^Measuring page/)).toBeNull();
    expect(autoTrim.disabled).toBe(false);
    expect(slider().value).toBe('6');
  });

  it('leaves the box alone when every page is blank, and says so when measuring fails', async () => {
    env.host.answer('pdf_content_bounds', () => [null, null]);
    const { view } = open(2);
    fireEvent.click(dock().getByRole('button', { name: 'Auto-trim' }));
    await waitFor(() => expect(env.host.calls('pdf_content_bounds')).toHaveLength(1));
    await act(async () => {});
    expect(boxes(view.container)[0]).toEqual([6, 6, 88, 88]);
    expect(screen.queryByRole('alert')).toBeNull();

    env.host.answer('pdf_content_bounds', () => {
      throw new Error('[parse] no header');
    });
    fireEvent.click(dock().getByRole('button', { name: 'Auto-trim' }));
    expect((await screen.findByRole('alert')).textContent).toBe(
      'Could not detect the content margins.',
    );
    expect(boxes(view.container)[0]).toEqual([6, 6, 88, 88]);
  });

  it('crops every page to the box, installs the result and closes', async () => {
    const { onClose } = open(3);
    fireEvent.change(slider(), { target: { value: '10' } });
    fireEvent.click(cropButton());
    await waitFor(() => expect(onClose).toHaveBeenCalledOnce());
    const rect = { nx: 0.1, ny: 0.1, nw: 0.8, nh: 0.8 };
    expect(env.host.calls('pdf_crop_pages')).toEqual([{ id: 26, rectFor: [rect, rect, rect] }]);
    expect(env.replace).toHaveBeenCalledExactlyOnceWith({ id: 95, size: 1 });
  });

  it('stays open with its box when cropping fails', async () => {
    env.host.answer('pdf_crop_pages', () => {
      throw new Error('[parse] damaged beyond repair');
    });
    const { onClose, view } = open(1);
    fireEvent.click(cropButton());
    expect((await screen.findByRole('alert')).textContent).toBe('Could not crop the PDF.');
    expect(onClose).not.toHaveBeenCalled();
    expect(env.replace).not.toHaveBeenCalled();
    expect(boxes(view.container)).toEqual([[6, 6, 88, 88]]);
    expect(cropButton().disabled).toBe(false);
  });

  it('closes from the dock’s close button', () => {
    const { onClose } = open();
    fireEvent.click(dock().getByRole('button', { name: 'Close' }));
    expect(onClose).toHaveBeenCalledOnce();
  });
});
