import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  deferred,
  installTestHost,
  stubDocumentStore,
  testDocument,
  type TestHost,
} from '../dock/testHost';
import { FormFiller } from './FormFiller';
import type { FormFieldEntry } from './forms';

vi.mock('../../shell/store', () => ({ useDocument: vi.fn() }));

// A text field on page 1, a check box and a drop-down on page 2, and an unnamed field that has
// no widget on any page.
const FIELDS: FormFieldEntry[] = [
  {
    name: 'name',
    kind: 'text',
    value: 'Ann',
    spots: [{ page: 0, nx: 0.1, ny: 0.2, nw: 0.5, nh: 0.05 }],
  },
  {
    name: 'agree',
    kind: 'checkbox',
    checked: false,
    spots: [{ page: 1, nx: 0.1, ny: 0.5, nw: 0.001, nh: 0.001 }],
  },
  {
    name: 'colour',
    kind: 'choice',
    value: 'Blue',
    options: ['Red', 'Blue'],
    spots: [{ page: 1, nx: 0.4, ny: 0.6, nw: 0.2, nh: 0.03 }],
  },
  { name: '', kind: 'text', value: '', spots: [] },
];

let host: TestHost;
let replace: ReturnType<typeof vi.fn>;

beforeEach(() => {
  host = installTestHost({
    pdf_read_form_fields: () => FIELDS,
    pdf_fill_form_fields: () => ({ id: 41, size: 1 }),
  });
  replace = stubDocumentStore();
  // jsdom lays nothing out: a viewer tall enough to hold every page.
  vi.spyOn(HTMLElement.prototype, 'clientHeight', 'get').mockReturnValue(4000);
});

afterEach(cleanup);

function open(blobId = 26) {
  const onClose = vi.fn();
  const onScrollTarget = vi.fn();
  const props = {
    zoom: 1,
    scrollTarget: null,
    onScrollTarget,
    onCurrentPage: () => {},
    onPageCount: () => {},
    onClose,
  };
  const view = render(<FormFiller doc={testDocument({ pages: 2, blobId })} {...props} />);
  const reopen = (id: number) =>
    view.rerender(<FormFiller doc={testDocument({ pages: 2, blobId: id })} {...props} />);
  return { onClose, onScrollTarget, view, reopen };
}

const dock = () => within(screen.getByRole('complementary', { name: 'Fill form' }));
const saveButton = () =>
  dock().getByRole('button', { name: 'Fill & save to document' }) as HTMLButtonElement;
const spotsOnPage = (page: number) => [
  ...document.querySelectorAll<HTMLElement>(`[data-page-index="${page}"] .field-spot`),
];

describe('the form filler', () => {
  it('reads the form, then lists every field and lays a spot over each widget', async () => {
    const answer = deferred<FormFieldEntry[]>();
    host.answer('pdf_read_form_fields', () => answer.promise);
    open();
    expect(dock().getByRole('status').textContent).toBe('Reading the form…');
    expect(host.calls('pdf_read_form_fields')).toEqual([{ id: 26 }]);
    expect(document.querySelector('.field-spot')).toBeNull();
    await act(async () => answer.resolve(FIELDS));

    expect(dock().getByText('4 fields. Click one on the page to jump to it.')).toBeTruthy();
    expect(
      dock().getByText(
        'Some fields are not shown on the page. They are hidden in the PDF itself, and can still be filled from the list.',
      ),
    ).toBeTruthy();
    expect((dock().getByLabelText('name') as HTMLInputElement).value).toBe('Ann');
    expect((dock().getByLabelText('agree') as HTMLInputElement).checked).toBe(false);
    const colour = dock().getByLabelText('colour') as HTMLSelectElement;
    expect([...colour.options].map((o) => o.text)).toEqual(['—', 'Red', 'Blue']);
    expect(colour.value).toBe('Blue');
    expect((dock().getByLabelText('Field 4') as HTMLInputElement).type).toBe('text');
    expect(dock().getByText('Values stay editable. Use Flatten form to lock them.')).toBeTruthy();
    expect(saveButton().disabled).toBe(false);

    const slot = document.querySelector<HTMLElement>('[data-page-index="0"]')!;
    const [width, height] = [parseFloat(slot.style.width), parseFloat(slot.style.height)];
    const [nameSpot] = spotsOnPage(0);
    expect([nameSpot?.title, nameSpot?.getAttribute('aria-label')]).toEqual(['name', 'Fill name']);
    expect(nameSpot?.style.left).toBe(`${0.1 * width}px`);
    expect(nameSpot?.style.top).toBe(`${0.2 * height}px`);
    // "Ann" is a value, so the field is done already.
    expect(nameSpot?.className).toBe('field-spot is-done');
    const tiny = spotsOnPage(1)[0];
    expect([tiny?.style.width, tiny?.style.height]).toEqual(['6px', '6px']);
    expect(spotsOnPage(1).map((s) => s.getAttribute('aria-label'))).toEqual([
      'Fill agree',
      'Fill colour',
    ]);
  });

  it('a spot selects its field, scrolls to its page and focuses its input; focusing an input does not scroll', async () => {
    const { onScrollTarget } = open();
    await waitFor(() => expect(spotsOnPage(1)).toHaveLength(2));
    fireEvent.click(screen.getByRole('button', { name: 'Fill colour' }));
    expect(onScrollTarget).toHaveBeenLastCalledWith(1);
    expect(spotsOnPage(1)[1]?.classList.contains('is-selected')).toBe(true);
    const colour = dock().getByLabelText('colour');
    await waitFor(() => expect(document.activeElement).toBe(colour));
    expect(colour.closest('li')?.className).toBe('form-row is-selected');

    onScrollTarget.mockClear();
    act(() => dock().getByLabelText('name').focus());
    expect(spotsOnPage(0)[0]?.classList.contains('is-selected')).toBe(true);
    expect(onScrollTarget).not.toHaveBeenCalled();
    // Pressing on a row acts as its spot does.
    fireEvent.mouseDown(dock().getByLabelText('agree').closest('li')!);
    expect(onScrollTarget).toHaveBeenLastCalledWith(1);
  });

  it('saves the values as edited into the document it read, then closes', async () => {
    const answer = deferred<unknown>();
    host.answer('pdf_fill_form_fields', () => answer.promise);
    const { onClose } = open();
    await waitFor(() => expect(dock().getByLabelText('agree')).toBeTruthy());
    fireEvent.change(dock().getByLabelText('name'), { target: { value: 'Bea' } });
    fireEvent.click(dock().getByLabelText('agree'));
    fireEvent.change(dock().getByLabelText('colour'), { target: { value: '' } });
    expect(spotsOnPage(1)[0]?.className).toBe('field-spot is-done');
    expect(spotsOnPage(1)[1]?.className).toBe('field-spot');

    fireEvent.click(saveButton());
    await waitFor(() => expect(host.calls('pdf_fill_form_fields')).toHaveLength(1));
    expect(saveButton().disabled).toBe(true);
    const { id, fields } = host.calls('pdf_fill_form_fields')[0] as {
      id: number;
      fields: FormFieldEntry[];
    };
    expect(id).toBe(26);
    expect(
      fields.map(({ name, kind, value, checked }) => ({ name, kind, value, checked })),
    ).toEqual([
      { name: 'name', kind: 'text', value: 'Bea', checked: undefined },
      { name: 'agree', kind: 'checkbox', value: undefined, checked: true },
      { name: 'colour', kind: 'choice', value: '', checked: undefined },
      { name: '', kind: 'text', value: '', checked: undefined },
    ]);
    await act(async () => answer.resolve({ id: 41, size: 1 }));
    expect(replace).toHaveBeenCalledWith({ id: 41, size: 1 }, 'doc-1');
    expect(onClose).toHaveBeenCalled();
  });

  it('keeps the surface and the edits when saving fails', async () => {
    host.answer('pdf_fill_form_fields', () => {
      throw new Error('qpdf: write failed');
    });
    const { onClose } = open();
    await waitFor(() => expect(dock().getByLabelText('name')).toBeTruthy());
    fireEvent.change(dock().getByLabelText('name'), { target: { value: 'Bea' } });
    fireEvent.click(saveButton());
    expect((await dock().findByRole('alert')).textContent).toBe('Could not fill the form.');
    expect((dock().getByLabelText('name') as HTMLInputElement).value).toBe('Bea');
    expect(saveButton().disabled).toBe(false);
    expect(replace).not.toHaveBeenCalled();
    expect(onClose).not.toHaveBeenCalled();
  });

  it.each([
    [
      'no fields',
      () => [],
      'This PDF has no interactive form fields. To put a signature or text on top of the page, use Fill & sign.',
    ],
    [
      'an unreadable form',
      () => {
        throw new Error('rich text without a plain value');
      },
      'Could not read the form.',
    ],
  ])('shows only a note for %s, and no spots', async (_, reply, note) => {
    host.answer('pdf_read_form_fields', reply);
    const { onClose } = open();
    expect(await dock().findByText(note)).toBeTruthy();
    expect(document.querySelector('.field-spot')).toBeNull();
    expect(dock().queryByRole('button', { name: 'Fill & save to document' })).toBeNull();
    fireEvent.click(dock().getByRole('button', { name: 'Close' }));
    expect(onClose).toHaveBeenCalled();
  });

  it('reads each new version afresh and drops a late answer for the old one', async () => {
    const late = deferred<FormFieldEntry[]>();
    host.answer('pdf_read_form_fields', ({ id }) => (id === 26 ? late.promise : [FIELDS[0]!]));
    const { reopen } = open(26);
    reopen(27);
    expect(await dock().findByText('1 field. Click one on the page to jump to it.')).toBeTruthy();
    await act(async () => late.resolve(FIELDS));
    expect(dock().getByText('1 field. Click one on the page to jump to it.')).toBeTruthy();
    expect(host.calls('pdf_read_form_fields')).toEqual([{ id: 26 }, { id: 27 }]);
  });
});
