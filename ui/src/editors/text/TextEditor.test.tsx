import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  deferred,
  installTestHost,
  stubDocumentStore,
  testDocument,
  type TestHost,
} from '../../pdfops/dock/testHost';
import type { EditLayout } from './layout';
import { TextEditor } from './TextEditor';
import { PAGE_WORDS, word } from './testWords';

vi.mock('../../shell/store', () => ({ useDocument: vi.fn() }));

const connection = vi.hoisted(() => ({ online: true, signedIn: true }));
vi.mock('../../shell/hooks', () => ({ useOnline: () => connection.online }));
vi.mock('./cloud', async (original) => ({
  ...(await original<typeof import('./cloud')>()),
  useSignedIn: () => connection.signedIn,
}));

const LAYOUT: EditLayout = {
  pages: [
    { width: 612, height: 792, words: PAGE_WORDS },
    { width: 612, height: 792, words: [word('Page', 72, 100, 700, { font: 'F2' })] },
  ],
  fonts: { F1: { substitute: 'Georgia, serif' }, F2: { substitute: 'Arial', bold: true } },
};

let host: TestHost;
let replace: ReturnType<typeof vi.fn>;
/** Answers of the API server, in order; the last one stays. */
let answers: (() => Promise<Response>)[];
let layoutRequests: number;

const json = (status: number, body: unknown) => async () =>
  new Response(JSON.stringify(body), { status });

beforeEach(() => {
  connection.online = true;
  connection.signedIn = true;
  host = installTestHost({
    app_endpoints: () => ({ apiBase: 'http://127.0.0.1:9/api', webOrigin: 'http://127.0.0.1:9' }),
    pdf_apply_text_edits: () => ({ id: 95, size: 1 }),
    blob_release: () => null,
  });
  replace = stubDocumentStore();
  answers = [json(200, LAYOUT)];
  layoutRequests = 0;
  vi.stubGlobal(
    'fetch',
    vi.fn(async (url: string) => {
      if (url.startsWith('ipc://')) return new Response(new Uint8Array([37, 80, 68, 70]));
      const answer = answers[Math.min(layoutRequests, answers.length - 1)]!;
      layoutRequests += 1;
      return answer();
    }),
  );
  // jsdom lays nothing out: a viewer tall enough to give every page a slot.
  vi.spyOn(HTMLElement.prototype, 'clientHeight', 'get').mockReturnValue(4000);
});

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

// Half an em per character: "May" at 12 pt is 18 wide where the page prints it 23 wide.
const measure = (text: string, _font: unknown, size: number) => text.length * size * 0.5;

function open(blobId = 26) {
  const onClose = vi.fn();
  const onMarkup = vi.fn();
  const onStaysOpenFor = vi.fn();
  const element = (id: number) => (
    <TextEditor
      doc={testDocument({ pages: 2, blobId: id })}
      zoom={1}
      scrollTarget={null}
      onScrollTarget={() => {}}
      onCurrentPage={() => {}}
      onPageCount={() => {}}
      onClose={onClose}
      onMarkup={onMarkup}
      onStaysOpenFor={onStaysOpenFor}
      measure={measure}
    />
  );
  const view = render(element(blobId));
  return {
    view,
    onClose,
    onMarkup,
    onStaysOpenFor,
    reopen: (id: number) => view.rerender(element(id)),
  };
}

const dock = () => within(screen.getByRole('complementary', { name: 'Edit PDF' }));
const button = (name: string) => screen.getByRole('button', { name }) as HTMLButtonElement;
const field = () => screen.getByRole('textbox', { name: 'Edit text' }) as HTMLInputElement;

/** Presses word box `name` and lets go of it, as a click does. */
function click(name: string) {
  fireEvent.pointerDown(button(name), { button: 0 });
  fireEvent.pointerUp(window);
}

function type(text: string) {
  fireEvent.change(field(), { target: { value: text } });
}

describe('the text editor', () => {
  it('reads the text, then lays a box over every word and lists the steps', async () => {
    open();
    expect(dock().getByRole('status').textContent).toContain('Reading the text…');
    await screen.findByRole('button', { name: 'Edit "Invoice"' });
    expect(
      screen
        .getAllByRole('button', { name: /^Edit "/ })
        .map((box) => box.getAttribute('aria-label')),
    ).toEqual([
      'Edit "Invoice"',
      'Edit "dated"',
      'Edit "3"',
      'Edit "May"',
      'Edit "2024"',
      'Edit "Total"',
      'Edit "due"',
      'Edit "Page"',
    ]);
    const modes = within(dock().getByRole('group', { name: 'What to edit' }));
    expect(
      modes.getAllByRole('button').map((b) => [b.textContent, b.getAttribute('aria-pressed')]),
    ).toEqual([
      ['Edit text', 'true'],
      ['Add & mark up', 'false'],
    ]);
    expect(
      dock()
        .getAllByRole('listitem')
        .map((step) => step.textContent),
    ).toEqual([
      'Click a word to retype it.',
      'Drag across words to replace a phrase.',
      'Double-click to take the whole line.',
      'Tab and the arrow keys move between words.',
    ]);
    expect(button('Save changes').disabled).toBe(true);
    // The box sits over the word at the displayed scale, at least 8 px tall, centred on it.
    const scale = parseFloat(document.querySelector<HTMLElement>('.page-slot')!.style.width) / 612;
    const may = button('Edit "May"');
    const height = Math.max(12 * scale, 8);
    expect(parseFloat(may.style.left)).toBeCloseTo(169 * scale, 6);
    expect(parseFloat(may.style.width)).toBeCloseTo(23 * scale, 6);
    expect(parseFloat(may.style.height)).toBeCloseTo(height, 6);
    expect(parseFloat(may.style.top)).toBeCloseTo(106 * scale - height / 2, 6);
  });

  it('retypes a clicked word and saves it through the engine, staying open over the result', async () => {
    const { onStaysOpenFor } = open();
    await screen.findByRole('button', { name: 'Edit "2024"' });
    click('Edit "2024"');
    expect(field().value).toBe('2024');
    expect(document.activeElement).toBe(field());
    type('2025');
    fireEvent.keyDown(field(), { key: 'Enter' });
    expect(screen.queryByRole('textbox', { name: 'Edit text' })).toBeNull();
    expect(button('Edit "2025"').textContent).toBe('2025');
    fireEvent.click(button('Save 1 change'));
    await waitFor(() => expect(replace).toHaveBeenCalledWith({ id: 95, size: 1 }));
    expect(onStaysOpenFor).toHaveBeenCalledWith(95);
    const [{ id, records, fonts }] = host.calls('pdf_apply_text_edits') as [
      { id: number; records: Record<string, unknown>[]; fonts: Record<string, unknown> },
    ];
    expect(id).toBe(26);
    expect(records).toEqual([
      {
        page: 0,
        x0: 196,
        x1: 222,
        maxWidth: 26,
        top: 100,
        bottom: 112,
        size: 12,
        color: '#000000',
        font: 'F1',
        text: '2025',
      },
    ]);
    expect(fonts).toEqual({ F1: { substitute: 'Georgia, serif', css: 'Georgia, serif' } });
  });

  it('does not count a word typed back to its printed text', async () => {
    open();
    await screen.findByRole('button', { name: 'Edit "May"' });
    click('Edit "May"');
    type('Mai');
    expect(button('Save 1 change')).toBeTruthy();
    type('May');
    fireEvent.blur(field());
    expect(button('Save changes').disabled).toBe(true);
  });

  it('takes a dragged phrase, reopens it as one, and gives a long word its whole line', async () => {
    open();
    await screen.findByRole('button', { name: 'Edit "3"' });
    fireEvent.pointerDown(button('Edit "3"'), { button: 0 });
    fireEvent.pointerEnter(button('Edit "2024"'));
    expect(button('Edit "May"').className).toContain('is-dragged');
    fireEvent.pointerUp(window);
    expect(field().value).toBe('3 May 2024');
    type('4 June 2025');
    fireEvent.keyDown(field(), { key: 'Escape' });
    const removed = screen.getAllByRole('button', { name: 'Edit removed word' });
    expect(removed).toHaveLength(2);
    fireEvent.pointerDown(removed[1]!, { button: 0 });
    fireEvent.pointerUp(window);
    expect(field().value).toBe('4 June 2025');
    fireEvent.keyDown(field(), { key: 'Enter' });

    // "due" is 21 points wide; "outstanding" would not fit it, so the line becomes one edit.
    click('Edit "due"');
    type('outstanding');
    fireEvent.keyDown(field(), { key: 'Enter' });
    expect(button('Edit "Total outstanding"')).toBeTruthy();
    expect(button('Save 5 changes')).toBeTruthy();
  });

  it('takes the whole line on a double-click', async () => {
    open();
    await screen.findByRole('button', { name: 'Edit "dated"' });
    click('Edit "dated"');
    fireEvent.doubleClick(field());
    expect(field().value).toBe('Invoice dated 3 May 2024');
  });

  it('moves between words with Tab and the arrows, and joins words with Backspace and Delete', async () => {
    open();
    await screen.findByRole('button', { name: 'Edit "May"' });
    click('Edit "May"');
    fireEvent.keyDown(field(), { key: 'Tab' });
    expect(field().value).toBe('2024');
    expect(field().selectionStart).toBe(0);
    fireEvent.keyDown(field(), { key: 'Tab', shiftKey: true });
    expect(field().value).toBe('May');
    field().setSelectionRange(3, 3);
    fireEvent.keyDown(field(), { key: 'ArrowRight' });
    expect(field().value).toBe('2024');
    fireEvent.keyDown(field(), { key: 'ArrowLeft' });
    expect(field().value).toBe('May');
    field().setSelectionRange(0, 0);
    fireEvent.keyDown(field(), { key: 'Backspace' });
    expect([field().value, field().selectionStart]).toEqual(['3May', 1]);
    field().setSelectionRange(4, 4);
    fireEvent.keyDown(field(), { key: 'Delete' });
    expect([field().value, field().selectionStart]).toEqual(['3May2024', 4]);
    // At the end of the line Delete does not reach into the next one.
    field().setSelectionRange(8, 8);
    fireEvent.keyDown(field(), { key: 'Delete' });
    expect(field().value).toBe('3May2024');
    // Tab on the last word of a page does nothing.
    fireEvent.keyDown(field(), { key: 'Enter' });
    click('Edit "due"');
    fireEvent.keyDown(field(), { key: 'Tab' });
    expect(field().value).toBe('due');
  });

  it('starts editing from the keyboard with Enter on a focused box', async () => {
    open();
    const box = await screen.findByRole('button', { name: 'Edit "Total"' });
    fireEvent.keyDown(box, { key: 'Enter' });
    expect(field().value).toBe('Total');
  });

  it.each([
    [
      'a page without words',
      json(200, { pages: [{ width: 612, height: 792, words: [] }], fonts: {} }),
      'status',
      'This looks like a scanned PDF with no text layer. Run OCR PDF first, or use Add & mark up to put text on top.',
    ],
    [
      'a server failure',
      json(500, { message: 'Internal error' }),
      'alert',
      'Could not read the text in this PDF.',
    ],
    [
      'no answer at all',
      async () => Promise.reject(new TypeError('Load failed')),
      'alert',
      'Could not read the text in this PDF.',
    ],
  ])('shows %s in the dock and no boxes', async (_case, answer, role, sentence) => {
    answers = [answer];
    open();
    await waitFor(() => expect(dock().getByRole(role as 'status').textContent).toBe(sentence));
    expect(screen.queryAllByRole('button', { name: /^Edit "/ })).toHaveLength(0);
  });

  it('opens the sign-in dialog when the server wants a signed-in user', async () => {
    answers = [json(401, { message: 'Unauthorized' })];
    open();
    expect(await screen.findByRole('dialog', { name: 'Sign in' })).toBeTruthy();
    expect(screen.queryAllByRole('button', { name: /^Edit "/ })).toHaveLength(0);
  });

  it('offers sign-in to nobody signed in, and says when the machine is offline', async () => {
    connection.signedIn = false;
    const { reopen } = open();
    expect(
      dock().getByText('Editing existing text runs in the Parvelo cloud and needs your account.'),
    ).toBeTruthy();
    await waitFor(() => expect(layoutRequests).toBe(1));
    fireEvent.click(dock().getByRole('button', { name: 'Sign in' }));
    expect(screen.getByRole('dialog', { name: 'Sign in' })).toBeTruthy();
    cleanup();

    connection.signedIn = true;
    connection.online = false;
    layoutRequests = 0;
    open();
    expect(dock().getByRole('alert').textContent).toBe(
      'You’re offline. Editing existing text needs the Parvelo cloud.',
    );
    expect(layoutRequests).toBe(0);
    void reopen;
  });

  it('reads the layout again when the connection comes back', async () => {
    const { reopen } = open();
    await screen.findByRole('button', { name: 'Edit "May"' });
    connection.online = false;
    reopen(26);
    expect(screen.queryAllByRole('button', { name: /^Edit "/ })).toHaveLength(0);
    connection.online = true;
    reopen(26);
    await screen.findByRole('button', { name: 'Edit "May"' });
    expect(layoutRequests).toBe(2);
  });

  it('drops an answer for bytes that changed meanwhile, and forgets the edits', async () => {
    const first = deferred<Response>();
    const second = {
      ...LAYOUT,
      pages: [{ width: 612, height: 792, words: [word('Fresh', 72, 110)] }],
    };
    answers = [() => first.promise, json(200, second)];
    const { reopen } = open(26);
    reopen(27);
    await screen.findByRole('button', { name: 'Edit "Fresh"' });
    await act(async () => first.resolve(new Response(JSON.stringify(LAYOUT), { status: 200 })));
    expect(screen.queryByRole('button', { name: 'Edit "Invoice"' })).toBeNull();
    click('Edit "Fresh"');
    type('Renewed');
    fireEvent.keyDown(field(), { key: 'Enter' });
    answers = [json(200, LAYOUT)];
    reopen(28);
    await screen.findByRole('button', { name: 'Edit "Invoice"' });
    expect(button('Save changes').disabled).toBe(true);
  });

  it('shows why a save failed in place of the steps, and leaves the document', async () => {
    host.answer('pdf_apply_text_edits', () => {
      throw new Error('[invalid-argument] no font can draw U+2603');
    });
    open();
    await screen.findByRole('button', { name: 'Edit "May"' });
    click('Edit "May"');
    type('☃');
    fireEvent.keyDown(field(), { key: 'Enter' });
    fireEvent.click(button('Save 1 change'));
    expect((await dock().findByRole('alert')).textContent).toBe('Could not save your edits.');
    expect(dock().queryByRole('listitem')).toBeNull();
    expect(replace).not.toHaveBeenCalled();
  });

  it('hands over to the markup editor and closes', async () => {
    const { onMarkup, onClose } = open();
    fireEvent.click(button('Add & mark up'));
    expect(onMarkup).toHaveBeenCalled();
    fireEvent.click(dock().getByRole('button', { name: 'Close' }));
    expect(onClose).toHaveBeenCalled();
  });
});
