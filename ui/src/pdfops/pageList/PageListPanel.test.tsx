import { fireEvent, screen, waitFor } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { renderToolPanel } from '../dock/testPanel';
import { testDocument, setUpToolTests } from '../dock/testHost';

vi.mock('../../shell/store', () => ({ useDocument: vi.fn() }));

const env = setUpToolTests({
  pdf_count_pages: () => 10,
  pdf_extract_pages: () => ({ id: 70, size: 1 }),
});

async function open(mode: 'extract' | 'delete') {
  renderToolPanel(`${mode}-pages`, testDocument({ pages: 10, blobId: 18 }));
  const field = (await screen.findByLabelText('Pages (1-10)')) as HTMLInputElement;
  return field;
}

/** The panel's result line and its apply button, as shown. */
function shown() {
  const line = screen.queryByText(/in the result\.$/)?.textContent ?? null;
  const button = screen
    .getAllByRole('button')
    .find((b) => /^(Extract|Delete) /.test(b.textContent ?? ''));
  return {
    line,
    label: button?.textContent,
    enabled: button ? !(button as HTMLButtonElement).disabled : false,
  };
}

describe('the page-list panel', () => {
  it.each([
    ['extract', '1-10'],
    ['delete', ''],
  ] as const)('in mode %s counts the pages first and starts with %j', async (mode, start) => {
    const field = await open(mode);
    expect(field.value).toBe(start);
    expect(field.placeholder).toBe('e.g. 1-3, 5, 8-10');
    expect(env.host.calls('pdf_count_pages')).toEqual([{ id: 18 }]);
  });

  it.each([
    // mode, text, result line, button, enabled
    ['extract', '1-10', '10 pages in the result.', 'Extract 10 pages', true],
    ['extract', '5, 1-3, 3', '4 pages in the result.', 'Extract 4 pages', true],
    ['extract', '7', '1 page in the result.', 'Extract 1 page', true],
    ['extract', '11', '0 pages in the result.', 'Extract 0 pages', false],
    ['extract', '', '0 pages in the result.', 'Extract 0 pages', false],
    ['extract', '0-2', '2 pages in the result.', 'Extract 2 pages', true],
    ['extract', '1-3-5', '0 pages in the result.', 'Extract 0 pages', false],
    ['delete', '', '10 pages in the result.', 'Delete 0 pages', true],
    ['delete', '3', '9 pages in the result.', 'Delete 1 page', true],
    ['delete', '1 - 3, 9', '6 pages in the result.', 'Delete 4 pages', true],
    ['delete', '2-10', '1 page in the result.', 'Delete 9 pages', true],
    ['delete', '1-10', '0 pages in the result.', 'Delete 10 pages', false],
    ['delete', '10-1, 99', '0 pages in the result.', 'Delete 10 pages', false],
  ] as const)('%s with %j: “%s”, “%s”', async (mode, text, line, label, enabled) => {
    const field = await open(mode);
    fireEvent.change(field, { target: { value: text } });
    expect(shown()).toEqual({ line, label, enabled });
  });

  it.each([
    ['extract', '8, 2-3, 2', [1, 2, 7]],
    ['delete', '8, 2-3', [0, 3, 4, 5, 6, 8, 9]],
    ['delete', '', [0, 1, 2, 3, 4, 5, 6, 7, 8, 9]],
  ] as const)('%s with %j keeps pages %j', async (mode, text, indices) => {
    const field = await open(mode);
    fireEvent.change(field, { target: { value: text } });
    fireEvent.click(screen.getByRole('button', { name: shown().label ?? '' }));
    await waitFor(() => expect(env.replace).toHaveBeenCalledWith({ id: 70, size: 1 }));
    expect(env.host.calls('pdf_extract_pages')).toEqual([{ id: 18, indices }]);
  });

  it.each(['extract', 'delete'] as const)(
    'in mode %s without a page count stays silent and cannot apply',
    async (mode) => {
      env.host.answer('pdf_count_pages', () => {
        throw new Error('[parse] no header');
      });
      renderToolPanel(`${mode}-pages`, testDocument({ pages: 10 }));
      await waitFor(() => expect(env.host.calls('pdf_count_pages')).toHaveLength(1));
      const field = screen.getByLabelText('Pages') as HTMLInputElement;
      fireEvent.change(field, { target: { value: '1-3' } });
      expect(shown().line).toBeNull();
      expect(shown().enabled).toBe(false);
      expect(screen.queryByRole('alert')).toBeNull();
    },
  );
});
