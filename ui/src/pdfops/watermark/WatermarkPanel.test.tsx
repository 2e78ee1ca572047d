import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useDocument, type DocumentContextValue } from '../../shell/store';
import { ToolDock } from '../dock/ToolDock';
import { installTestHost, testDocument, type TestHost } from '../dock/testHost';

vi.mock('../../shell/store', () => ({ useDocument: vi.fn() }));

let host: TestHost;
let replace: ReturnType<typeof vi.fn>;

beforeEach(() => {
  host = installTestHost({ pdf_add_watermark: () => ({ id: 30, size: 1 }) });
  replace = vi.fn(async () => {});
  vi.mocked(useDocument).mockReturnValue({
    replace,
    activeId: 'doc-1',
  } as unknown as DocumentContextValue);
});

afterEach(cleanup);

function open() {
  render(
    <ToolDock
      toolId="watermark-pdf"
      title="Watermark PDF"
      doc={testDocument({ blobId: 12 })}
      onClose={() => {}}
    />,
  );
  return {
    field: screen.getByLabelText('Watermark text') as HTMLInputElement,
    apply: screen.getByRole('button', { name: 'Add watermark' }) as HTMLButtonElement,
  };
}

describe('the watermark panel', () => {
  it('starts with “CONFIDENTIAL” and waits for a text that is more than blanks', () => {
    const { field, apply } = open();
    expect(field.value).toBe('CONFIDENTIAL');
    expect(apply.disabled).toBe(false);
    for (const blank of ['', '   ', '\t']) {
      fireEvent.change(field, { target: { value: blank } });
      expect(apply.disabled).toBe(true);
    }
  });

  it('draws the trimmed text, case as typed, and installs the result', async () => {
    const { field, apply } = open();
    fireEvent.change(field, { target: { value: '  Draft copy ' } });
    fireEvent.click(apply);
    await waitFor(() => expect(replace).toHaveBeenCalledWith({ id: 30, size: 1 }));
    expect(host.calls('pdf_add_watermark')).toEqual([{ id: 12, options: { text: 'Draft copy' } }]);
  });
});
