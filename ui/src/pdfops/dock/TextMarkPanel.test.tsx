import { fireEvent, screen, waitFor } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { renderToolPanel } from './testPanel';
import { testDocument, setUpToolTests } from './testHost';

vi.mock('../../shell/store', () => ({ useDocument: vi.fn() }));

// The watermark and the stamp panels: one line of text written onto every page.
const PANELS = [
  {
    toolId: 'watermark-pdf',
    title: 'Watermark PDF',
    command: 'pdf_add_watermark',
    field: 'Watermark text',
    action: 'Add watermark',
  },
  {
    toolId: 'stamp-pdf',
    title: 'Stamp',
    command: 'pdf_add_stamp',
    field: 'Stamp text',
    action: 'Add stamp',
  },
] as const;

const env = setUpToolTests({
  pdf_add_watermark: () => ({ id: 30, size: 1 }),
  pdf_add_stamp: () => ({ id: 30, size: 1 }),
});

describe.each(PANELS)('the $title panel', (panel) => {
  function open() {
    renderToolPanel(panel.toolId, testDocument({ blobId: 12 }));
    // Titled as the shell titles it, from the tool table: a wrong name shows here.
    expect(screen.getByRole('region', { name: panel.title })).toBeTruthy();
    return {
      field: screen.getByLabelText(panel.field) as HTMLInputElement,
      apply: screen.getByRole('button', { name: panel.action }) as HTMLButtonElement,
    };
  }

  it('starts with “CONFIDENTIAL” and waits for a text that is more than blanks', () => {
    const { field, apply } = open();
    expect(field.value).toBe('CONFIDENTIAL');
    expect(apply.disabled).toBe(false);
    for (const blank of ['', '   ', '\t']) {
      fireEvent.change(field, { target: { value: blank } });
      expect(apply.disabled).toBe(true);
    }
  });

  it('writes the trimmed text, case as typed, and installs the result', async () => {
    const { field, apply } = open();
    fireEvent.change(field, { target: { value: '  Draft copy ' } });
    fireEvent.click(apply);
    await waitFor(() => expect(env.replace).toHaveBeenCalledWith({ id: 30, size: 1 }));
    expect(env.host.calls(panel.command)).toEqual([{ id: 12, options: { text: 'Draft copy' } }]);
  });
});
