import { act, cleanup, fireEvent, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useDocument, type DocumentContextValue } from '../../shell/store';
import { deferred, installTestHost, testDocument, type TestHost } from './testHost';
import type { ToolId } from '../../tools/descriptor';
import { renderToolPanel } from './testPanel';

vi.mock('../../shell/store', () => ({ useDocument: vi.fn() }));

let host: TestHost;
let replace: ReturnType<typeof vi.fn>;
let activeId: string;

beforeEach(() => {
  host = installTestHost({ blob_release: () => null });
  replace = vi.fn(async () => {});
  activeId = 'doc-1';
  vi.mocked(useDocument).mockImplementation(
    () => ({ replace, activeId }) as unknown as DocumentContextValue,
  );
  vi.spyOn(console, 'error').mockImplementation(() => {});
});

afterEach(cleanup);

function dock(toolId: ToolId = 'watermark-pdf') {
  const onClose = vi.fn();
  const view = renderToolPanel(toolId, testDocument(), { onClose });
  return { onClose, view };
}

const button = (name: string) => screen.getByRole('button', { name }) as HTMLButtonElement;

describe('the tool dock', () => {
  it('is a region headed by the tool’s name with a close button', () => {
    const { onClose } = dock();
    const region = screen.getByRole('region', { name: 'Watermark PDF' });
    expect(region.querySelector('h2')?.textContent).toBe('Watermark PDF');
    expect(button('Close').title).toBe('Close');
    expect(button('Close').textContent).toBe('✕');
    fireEvent.click(button('Close'));
    expect(onClose).toHaveBeenCalledOnce();
  });

  it.each([
    ['split-pdf', 'Split PDF', true],
    ['merge-pdf', 'Merge PDF', false],
    ['compress-pdf', 'Compress PDF', false],
  ] as const)('shows the fine print about the folder for %s: %s', (toolId, _title, shown) => {
    host.answer('pdf_count_pages', () => 3);
    dock(toolId);
    const line = screen.queryByText(
      'Saves the parts to a folder you pick, leaving the open document as it is.',
    );
    expect(line !== null).toBe(shown);
  });

  it('runs one apply at a time with a spinner, then installs the result', async () => {
    const answer = deferred<unknown>();
    host.answer('pdf_add_watermark', () => answer.promise);
    const { view } = dock();
    fireEvent.click(button('Add watermark'));
    expect(button('Add watermark').disabled).toBe(true);
    expect(view.container.querySelector('.busy-button .spinner')).not.toBeNull();
    fireEvent.click(button('Add watermark'));
    expect(host.calls('pdf_add_watermark')).toHaveLength(1);

    await act(async () => answer.resolve({ id: 40, size: 10 }));
    expect(replace).toHaveBeenCalledExactlyOnceWith({ id: 40, size: 10 });
    expect(button('Add watermark').disabled).toBe(false);
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('says the tool could not apply, keeps the document, and clears the note on the next try', async () => {
    host.answer('pdf_add_watermark', () => {
      throw new Error('[parse] damaged beyond repair');
    });
    dock();
    fireEvent.click(button('Add watermark'));
    expect((await screen.findByRole('alert')).textContent).toBe('Could not apply this tool.');
    expect(replace).not.toHaveBeenCalled();
    expect(button('Add watermark').disabled).toBe(false);

    host.answer('pdf_add_watermark', () => ({ id: 41, size: 10 }));
    fireEvent.click(button('Add watermark'));
    await waitFor(() => expect(replace).toHaveBeenCalledOnce());
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it.each([
    ['the dock is closed', (view: ReturnType<typeof renderToolPanel>) => view.unmount()],
    [
      'another document comes forward',
      (view: ReturnType<typeof renderToolPanel>) => {
        activeId = 'doc-2';
        view.showDocument(testDocument());
      },
    ],
  ])('drops a result that arrives after %s', async (_, leave) => {
    const answer = deferred<unknown>();
    host.answer('pdf_add_watermark', () => answer.promise);
    const { view } = dock();
    fireEvent.click(button('Add watermark'));
    leave(view);
    await act(async () => answer.resolve({ id: 42, size: 10 }));
    await waitFor(() => expect(host.calls('blob_release')).toEqual([{ id: 42 }]));
    expect(replace).not.toHaveBeenCalled();
  });
});
