import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  installTestHost,
  testDocument,
  stubDocumentStore,
  type TestHost,
} from '../../pdfops/dock/testHost';
import type { MarkupMode } from './items';
import { MarkupEditor } from './MarkupEditor';

vi.mock('../../shell/store', () => ({ useDocument: vi.fn() }));

const SIGNATURE = 'data:image/png;base64,iVBORw0KGgo=';

let host: TestHost;
let replace: ReturnType<typeof vi.fn>;

beforeEach(() => {
  host = installTestHost({
    pdf_apply_markup: () => ({ id: 95, size: 1 }),
    pdf_redact_pages: () => ({ id: 96, size: 1 }),
    pdf_verify_redaction: () => ({ passed: true, spans: 0 }),
    blob_release: () => null,
    config_get: () => '{}',
    config_set: () => null,
  });
  replace = stubDocumentStore();
  // jsdom lays nothing out: a viewer tall enough to give every page a slot.
  vi.spyOn(HTMLElement.prototype, 'clientHeight', 'get').mockReturnValue(4000);
});

afterEach(cleanup);

function open(mode: MarkupMode) {
  const onExit = vi.fn();
  const doc = testDocument({ pages: 2, blobId: 26 });
  const element = (m: MarkupMode) => (
    <MarkupEditor
      doc={doc}
      mode={m}
      zoom={1}
      scrollTarget={null}
      onScrollTarget={() => {}}
      onCurrentPage={() => {}}
      onPageCount={() => {}}
      onClose={onExit}
    />
  );
  const view = render(element(mode));
  const overlays = () => [...view.container.querySelectorAll<HTMLElement>('.markup-overlay')];
  // The page's displayed size, to turn fractions of the page into pointer positions.
  const slot = view.container.querySelector<HTMLElement>('.page-slot')!;
  const size = { width: parseFloat(slot.style.width), height: parseFloat(slot.style.height) };
  const at = (nx: number, ny: number) => ({
    pointerId: 1,
    button: 0,
    clientX: nx * size.width,
    clientY: ny * size.height,
  });
  const drag = (page: number, from: [number, number], to: [number, number]) => {
    const overlay = overlays()[page]!;
    fireEvent.pointerDown(overlay, at(...from));
    fireEvent.pointerMove(overlay, at(...to));
    fireEvent.pointerUp(overlay, at(...to));
  };
  return {
    onExit,
    view,
    overlays,
    at,
    drag,
    size,
    switchTo: (m: MarkupMode) => view.rerender(element(m)),
  };
}

const dock = (name: string) => within(screen.getByRole('complementary', { name }));
const button = (name: string, scope = screen) =>
  scope.getByRole('button', { name }) as HTMLButtonElement;

describe('the markup editor in mode "edit"', () => {
  it('shows its dock: title, mode switch, tools, text colours and font controls', () => {
    open('edit');
    const edit = dock('Edit PDF');
    expect(edit.getByRole('heading').textContent).toBe('Edit PDF');
    expect(button('Add & mark up').getAttribute('aria-pressed')).toBe('true');
    const tools = within(edit.getByRole('group', { name: 'Tools' }));
    expect(
      tools.getAllByRole('button').map((b) => [b.textContent, b.getAttribute('aria-pressed')]),
    ).toEqual([
      ['Text', 'true'],
      ['Pen', 'false'],
      ['Highlight', 'false'],
    ]);
    const swatches = () =>
      within(edit.getByRole('group', { name: 'Colours' }))
        .getAllByRole('button')
        .map((b) => b.getAttribute('aria-label'));
    expect(swatches()).toEqual(['#e03131', '#1971c2', '#2f9e44', '#f08c00', '#000000']);
    expect((edit.getByLabelText('Font') as HTMLSelectElement).value).toBe('helvetica');
    const size = edit.getByLabelText('Font size in points') as HTMLInputElement;
    expect([size.value, size.title]).toEqual(['14', 'Font size (points)']);
    fireEvent.click(button('Highlight'));
    expect(swatches()).toEqual(['#ffd43b', '#69db7c', '#f783ac', '#ffa94d', '#4dabf7']);
    expect(edit.queryByLabelText('Font')).toBeNull();
    expect(button('Undo').title).toBe('Undo last');
    expect(button('Undo').disabled && button('Redo').disabled && button('Clear').disabled).toBe(
      true,
    );
  });

  it('adds a text and a highlight and saves them through applyMarkup, then closes', async () => {
    const { overlays, drag, at, onExit } = open('edit');
    fireEvent.pointerDown(overlays()[1]!, at(0.1, 0.2));
    const field = screen.getByRole('textbox') as HTMLInputElement;
    expect(document.activeElement).toBe(field);
    fireEvent.change(field, { target: { value: 'Paid' } });
    fireEvent.click(button('Highlight'));
    // A band under the smallest size adds nothing; a real one becomes a highlight.
    drag(0, [0.5, 0.5], [0.505, 0.503]);
    drag(0, [0.2, 0.4], [0.7, 0.45]);
    expect(overlays()[0]!.querySelectorAll('rect[data-item]')).toHaveLength(1);
    fireEvent.click(button('Save changes'));
    await waitFor(() => expect(onExit).toHaveBeenCalled());
    const [{ id, records }] = host.calls('pdf_apply_markup') as [
      { id: number; records: Record<string, unknown>[] },
    ];
    expect(id).toBe(26);
    expect(records.map((r) => r.kind)).toEqual(['text', 'highlight']);
    expect(records[0]).toMatchObject({
      page: 1,
      text: 'Paid',
      size: 14,
      color: '#000000',
      family: 'helvetica',
    });
    expect(records[0]!.nx).toBeCloseTo(0.1, 9);
    expect(records[0]!.ny).toBeCloseTo(0.2, 9);
    expect(records[1]).toMatchObject({ page: 0, color: '#ffd43b' });
    expect(records[1]!.size).toBeCloseTo(0.05 * 792, 6);
    expect(replace).toHaveBeenCalledWith({ id: 95, size: 1 });
  });

  it('removes a text left blank when it loses the focus, and closes on a save with nothing', async () => {
    const { overlays, at, onExit } = open('edit');
    fireEvent.pointerDown(overlays()[0]!, at(0.3, 0.3));
    fireEvent.blur(screen.getByRole('textbox'));
    expect(screen.queryByRole('textbox')).toBeNull();
    fireEvent.click(button('Save changes'));
    expect(onExit).toHaveBeenCalled();
    expect(host.sequence()).not.toContain('pdf_apply_markup');
  });

  it('keeps the items and the editor open when the save fails', async () => {
    host.answer('pdf_apply_markup', () => {
      throw new Error('[invalid-argument] character outside WinAnsi');
    });
    const { overlays, at, onExit } = open('edit');
    fireEvent.pointerDown(overlays()[0]!, at(0.3, 0.3));
    fireEvent.change(screen.getByRole('textbox'), { target: { value: '→' } });
    fireEvent.click(button('Save changes'));
    expect((await screen.findByRole('alert')).textContent).toBe('Could not save your changes.');
    expect(screen.getByRole('textbox')).toBeTruthy();
    expect(onExit).not.toHaveBeenCalled();
    expect(replace).not.toHaveBeenCalled();
  });

  it('keeps every item across a change of mode and saves only the mode’s own kinds', async () => {
    const { overlays, at, drag, switchTo } = open('edit');
    fireEvent.pointerDown(overlays()[0]!, at(0.3, 0.3));
    fireEvent.change(screen.getByRole('textbox'), { target: { value: 'Kept' } });
    switchTo('redact');
    expect(dock('Redact').queryByRole('group', { name: 'Tools' })).toBeNull();
    drag(1, [0.1, 0.1], [0.4, 0.2]);
    switchTo('edit');
    expect((screen.getByRole('textbox') as HTMLInputElement).value).toBe('Kept');
    expect(overlays()[1]!.querySelectorAll('.markup-box')).toHaveLength(1);
    fireEvent.click(button('Save changes'));
    await waitFor(() => expect(host.calls('pdf_apply_markup')).toHaveLength(1));
    const [{ records }] = host.calls('pdf_apply_markup') as [{ records: { kind: string }[] }];
    expect(records.map((r) => r.kind)).toEqual(['text']);
  });
});

describe('the markup editor in mode "redact"', () => {
  it('draws a selected box that moves inside the page and leaves with the Delete key', () => {
    const { overlays, drag, at } = open('redact');
    expect(button('Apply redactions')).toBeTruthy();
    expect(screen.getByText('Permanent.').tagName).toBe('STRONG');
    drag(0, [0.1, 0.1], [0.3, 0.2]);
    const box = () => overlays()[0]!.querySelector<HTMLElement>('.markup-box')!;
    expect(box().classList.contains('is-selected')).toBe(true);
    expect(box().querySelectorAll('.crop-handle')).toHaveLength(4);
    expect(button('Remove (Delete)')).toBeTruthy();
    // Grabbed 0.05 inside its left edge and dragged far right: it stops at the page's edge.
    fireEvent.pointerDown(box(), at(0.15, 0.15));
    fireEvent.pointerMove(overlays()[0]!, at(2, 0.15));
    fireEvent.pointerUp(overlays()[0]!, at(2, 0.15));
    expect(parseFloat(box().style.left)).toBeCloseTo(80, 6);
    fireEvent.keyDown(window, { key: 'Delete' });
    expect(box()).toBeNull();
    expect(button('Redo').disabled).toBe(true);
  });

  it('redacts, checks and replaces; a failed check keeps the document and the boxes', async () => {
    host.answer('pdf_verify_redaction', () => ({ passed: false, spans: 3 }));
    const { drag, onExit, overlays } = open('redact');
    drag(1, [0.1, 0.1], [0.4, 0.2]);
    fireEvent.click(button('Apply redactions'));
    expect((await screen.findByRole('alert')).textContent).toBe(
      'Redaction check failed. Some text was still readable. Nothing was saved.',
    );
    const [{ id, boxes }] = host.calls('pdf_redact_pages') as [
      { id: number; boxes: Record<string, number>[] },
    ];
    expect(id).toBe(26);
    expect(boxes).toHaveLength(1);
    expect(boxes[0]!.page).toBe(1);
    expect(boxes[0]!.nw).toBeCloseTo(0.3, 9);
    expect(host.calls('pdf_verify_redaction')[0]).toEqual({ id: 96, boxes });
    expect(host.calls('blob_release')).toEqual([{ id: 96 }]);
    expect(replace).not.toHaveBeenCalled();
    expect(overlays()[1]!.querySelectorAll('.markup-box')).toHaveLength(1);

    host.answer('pdf_verify_redaction', () => ({ passed: true, spans: 0 }));
    fireEvent.click(button('Apply redactions'));
    await waitFor(() => expect(onExit).toHaveBeenCalled());
    expect(replace).toHaveBeenCalledWith({ id: 96, size: 1 });
  });
});

describe('the markup editor in mode "sign"', () => {
  it('places nothing without a signature, and the stored one at 0.26 of the page width', async () => {
    const { overlays, at } = open('sign');
    expect(screen.getByText('Draw your signature, or upload an image of it')).toBeTruthy();
    expect(screen.getByText('Saved for next time.')).toBeTruthy();
    await waitFor(() => expect(host.calls('config_get')).toHaveLength(1));
    fireEvent.pointerDown(overlays()[0]!, at(0.5, 0.5));
    fireEvent.pointerUp(overlays()[0]!, at(0.5, 0.5));
    expect(overlays()[0]!.querySelector('.markup-image')).toBeNull();
    cleanup();

    host.answer('config_get', () => JSON.stringify({ signature: SIGNATURE }));
    const second = open('sign');
    await waitFor(() => expect(host.calls('config_get')).toHaveLength(2));
    await act(async () => {});
    fireEvent.pointerDown(second.overlays()[0]!, second.at(0.9, 0.95));
    const placed = second.overlays()[0]!.querySelector<HTMLElement>('.markup-image')!;
    expect(placed.querySelector('img')!.getAttribute('src')).toBe(SIGNATURE);
    expect(placed.classList.contains('is-selected')).toBe(true);
    const { width, height } = second.size;
    const [left, top, wide] = [placed.style.left, placed.style.top, placed.style.width].map(
      parseFloat,
    );
    expect(left).toBeCloseTo(90, 9);
    expect(top).toBeCloseTo(95, 9);
    expect(wide).toBeCloseTo(26, 9);
    // Not kept on the page when placed, and 0.42 as high as wide on screen.
    expect((parseFloat(placed.style.height) / 100) * height).toBeCloseTo(0.42 * 0.26 * width, 6);

    // After "Clear" nothing is placed, and the stored signature stays for the next run.
    const pad = within(document.querySelector<HTMLElement>('.signature-pad')!);
    fireEvent.click(pad.getByRole('button', { name: 'Clear' }));
    fireEvent.pointerDown(second.overlays()[0]!, second.at(0.1, 0.1));
    expect(second.overlays()[0]!.querySelectorAll('.markup-image')).toHaveLength(1);
    expect(host.calls('config_set')).toEqual([]);
  });
});
