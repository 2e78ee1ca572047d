import { fireEvent, screen, waitFor } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { renderToolPanel } from '../dock/testPanel';
import { testDocument, setUpToolTests } from '../dock/testHost';

vi.mock('../../shell/store', () => ({ useDocument: vi.fn() }));

const env = setUpToolTests({
  pdf_add_bates_numbers: () => ({ result: { id: 50, size: 1 }, next: 13 }),
});

function open(pages = 12) {
  renderToolPanel('bates-numbering', testDocument({ pages, blobId: 14 }));
}

const field = (label: string) => screen.getByLabelText(label) as HTMLInputElement;
const type = (label: string, value: string) =>
  fireEvent.change(field(label), { target: { value } });
const note = () => screen.getByText(/^This run will stamp/);
const WARNING = /numbers will not sort correctly/;

describe('the Bates panel', () => {
  it('starts with no prefix, 6 digits from 1, and says what the run will stamp', () => {
    open();
    expect(field('Prefix (optional)').value).toBe('');
    expect(field('Prefix (optional)').placeholder).toBe('e.g. ABC');
    expect(field('Digits').value).toBe('6');
    expect(field('Start at').value).toBe('1');
    expect(note().textContent).toBe('This run will stamp 000001 to 000012 across 12 pages.');
    expect([...note().querySelectorAll('strong')].map((b) => b.textContent)).toEqual([
      '000001',
      '000012',
    ]);
    expect(screen.queryByText(WARNING)).toBeNull();
  });

  it.each([
    [{ prefix: ' ABC ' }, 12, 'This run will stamp ABC000001 to ABC000012 across 12 pages.'],
    [{ start: '0' }, 12, 'This run will stamp 000000 to 000011 across 12 pages.'],
    [{ start: '-7' }, 2, 'This run will stamp 000000 to 000001 across 2 pages.'],
    [{ start: '3.9' }, 2, 'This run will stamp 000003 to 000004 across 2 pages.'],
    [{ digits: '2' }, 1, 'This run will stamp 01 to 01 across 1 page.'],
    [{ digits: '40' }, 1, 'This run will stamp 000000000001 to 000000000001 across 1 page.'],
  ])('with %j on %d pages: %s', (typed, pages, text) => {
    open(pages);
    if ('prefix' in typed) type('Prefix (optional)', typed.prefix);
    if ('start' in typed) type('Start at', typed.start);
    if ('digits' in typed) type('Digits', typed.digits);
    expect(note().textContent).toBe(text);
  });

  it('clamps every entry: digits to 1…12, the start to at least 0', () => {
    open();
    type('Digits', '20');
    expect(field('Digits').value).toBe('12');
    type('Digits', '0');
    expect(field('Digits').value).toBe('1');
    type('Start at', '-5');
    expect(field('Start at').value).toBe('0');
  });

  it('warns when the last number needs more digits than asked for', () => {
    open(10);
    type('Digits', '1');
    expect(note().textContent).toBe('This run will stamp 1 to 10 across 10 pages.');
    expect(screen.getByText(WARNING).textContent).toBe(
      'The run passes 1 digits, so the numbers will not sort correctly. Use more digits.',
    );
    type('Start at', '0');
    expect(screen.queryByText(WARNING)).toBeNull();
  });

  it('stamps with the trimmed prefix and installs the marked document', async () => {
    open();
    type('Prefix (optional)', '  ACME-');
    type('Digits', '8');
    type('Start at', '101');
    fireEvent.click(screen.getByRole('button', { name: 'Add Bates numbers' }));
    await waitFor(() => expect(env.replace).toHaveBeenCalledWith({ id: 50, size: 1 }));
    expect(env.host.calls('pdf_add_bates_numbers')).toEqual([
      { id: 14, options: { prefix: 'ACME-', digits: 8, start: 101 } },
    ]);
  });
});
