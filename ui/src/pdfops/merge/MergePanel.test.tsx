import { act, cleanup, fireEvent, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { renderToolPanel } from '../dock/testPanel';
import { installTestHost, testDocument, type TestHost, stubDocumentStore } from '../dock/testHost';

vi.mock('../../shell/store', () => ({ useDocument: vi.fn() }));

let host: TestHost;
let replace: ReturnType<typeof vi.fn>;
let choices: (string[] | null)[];
let nextBlob: number;
const unreadable = new Set<string>();

beforeEach(() => {
  choices = [];
  nextBlob = 200;
  unreadable.clear();
  host = installTestHost({
    dialog_open: () => choices.shift() ?? null,
    blob_read_path: ({ path }) => {
      if (unreadable.has(String(path))) throw new Error('Could not read the file.');
      return { id: nextBlob++, size: 1 };
    },
    blob_release: () => null,
    pdf_merge: () => ({ id: 90, size: 1 }),
  });
  replace = stubDocumentStore();
});

afterEach(cleanup);

function open() {
  return renderToolPanel('merge-pdf', testDocument({ blobId: 22 }));
}

const button = (name: string) => screen.getByRole('button', { name }) as HTMLButtonElement;
const countLine = () => screen.queryByText(/will be appended\.$/)?.textContent ?? null;

async function add(paths: string[] | null) {
  choices.push(paths);
  const before = host.calls('dialog_open').length;
  fireEvent.click(button('Add PDFs to append'));
  await waitFor(() => expect(host.calls('dialog_open')).toHaveLength(before + 1));
  await act(async () => {});
}

describe('the merge panel', () => {
  it('appends every choice to the list, the same file as often as it is chosen', async () => {
    open();
    expect(countLine()).toBeNull();
    expect(button('Merge into document').disabled).toBe(true);

    await add(['/in/a.pdf']);
    expect(countLine()).toBe('1 file will be appended.');
    expect(button('Merge into document').disabled).toBe(false);
    await add(['/in/b.pdf', '/in/a.pdf']);
    expect(countLine()).toBe('3 files will be appended.');
    expect(screen.getAllByRole('listitem').map((item) => item.textContent)).toEqual([
      'a.pdf',
      'b.pdf',
      'a.pdf',
    ]);
    expect(host.calls('dialog_open')[0]).toEqual({
      multiple: true,
      directory: false,
      filters: [{ name: 'PDF', extensions: ['pdf'] }],
    });
  });

  it('adds nothing for a cancelled dialog or a choice with an unreadable file', async () => {
    open();
    await add(['/in/a.pdf']);
    await add(null);
    expect(countLine()).toBe('1 file will be appended.');

    unreadable.add('/in/gone.pdf');
    await add(['/in/b.pdf', '/in/gone.pdf']);
    expect(countLine()).toBe('1 file will be appended.');
    // The file that was read is let go again.
    await waitFor(() => expect(host.calls('blob_release')).toEqual([{ id: 201 }]));
  });

  it('merges the open document followed by the files in the order added', async () => {
    open();
    await add(['/in/a.pdf', '/in/b.pdf']);
    await add(['/in/c.pdf']);
    fireEvent.click(button('Merge into document'));
    await waitFor(() => expect(replace).toHaveBeenCalledWith({ id: 90, size: 1 }));
    expect(host.calls('pdf_merge')).toEqual([{ ids: [22, 200, 201, 202] }]);
  });

  it('lets the listed files go when the panel closes', async () => {
    const view = open();
    await add(['/in/a.pdf', '/in/b.pdf']);
    view.unmount();
    await waitFor(() => expect(host.calls('blob_release')).toEqual([{ id: 200 }, { id: 201 }]));
  });
});
