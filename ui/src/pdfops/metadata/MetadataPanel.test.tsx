import { cleanup, fireEvent, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { renderToolPanel } from '../dock/testPanel';
import { installTestHost, testDocument, type TestHost, stubDocumentStore } from '../dock/testHost';
import { presentItems, type MetadataInfo } from './metadata';

vi.mock('../../shell/store', () => ({ useDocument: vi.fn() }));

const NONE: MetadataInfo = {
  hasXmp: false,
  hasAttachments: false,
  hasJavaScript: false,
  hasAutoActions: false,
};

let host: TestHost;
let replace: ReturnType<typeof vi.fn>;
let reads: Record<number, MetadataInfo>;

beforeEach(() => {
  reads = {
    22: {
      ...NONE,
      title: 'Report',
      keywords: 'a b',
      created: '2025-03-01T14:30:00Z',
      hasXmp: true,
    },
    90: { ...NONE, title: 'New' },
    91: { ...NONE, hasAttachments: true },
    92: NONE,
  };
  host = installTestHost({
    pdf_read_metadata: ({ id }) => reads[Number(id)] ?? NONE,
    pdf_write_metadata: () => ({ id: 90, size: 1 }),
    pdf_remove_metadata: ({ deep }) => (deep ? { id: 92, size: 1 } : { id: 91, size: 1 }),
  });
  replace = stubDocumentStore();
});
afterEach(cleanup);

function open(blobId = 22) {
  return renderToolPanel('remove-metadata', testDocument({ blobId }));
}
const field = (label: string) => screen.getByLabelText(label) as HTMLInputElement;
const button = (name: string) => screen.getByRole('button', { name });

describe('presentItems', () => {
  it('names what the document still has, in the panel order', () => {
    expect(presentItems({ ...NONE, modified: 'x', hasAutoActions: true, hasXmp: true })).toEqual([
      'modified date',
      'XMP',
      'auto-actions',
    ]);
  });
});

describe('MetadataPanel', () => {
  it('fills the fields from the document and lists what else it holds', async () => {
    open();
    await waitFor(() => expect(field('Title').value).toBe('Report'));
    expect(field('Keywords').value).toBe('a b');
    expect(field('Author').placeholder).toBe('—');
    expect(screen.getByText(/This file also has: created date, XMP\.$/)).toBeTruthy();
  });

  it('saves the four fields and says so over the new revision', async () => {
    open();
    await waitFor(() => expect(field('Title').value).toBe('Report'));
    fireEvent.change(field('Author'), { target: { value: 'Ann' } });
    fireEvent.click(button('Save metadata'));
    await waitFor(() => expect(replace).toHaveBeenCalledWith({ id: 90, size: 1 }));
    expect(host.calls('pdf_write_metadata')[0]).toEqual({
      id: 22,
      title: 'Report',
      author: 'Ann',
      subject: '',
      keywords: 'a b',
    });
    expect(await screen.findByText('Metadata saved to the document.')).toBeTruthy();
  });

  it.each([
    [false, 'Removed. Some items remain, try Deep clean.'],
    [true, '✓ All metadata removed.'],
  ])('removal with deep clean %s reports what remains', async (deep, note) => {
    open();
    await waitFor(() => expect(field('Title').value).toBe('Report'));
    if (deep)
      fireEvent.click(screen.getByLabelText('Deep clean (attachments, JavaScript, auto-actions)'));
    fireEvent.click(button('Remove all metadata'));
    expect(await screen.findByText(note)).toBeTruthy();
    expect(host.calls('pdf_remove_metadata')[0]).toEqual({ id: 22, deep });
  });

  it('shows its own sentence when saving fails', async () => {
    host.answer('pdf_write_metadata', () => {
      throw new Error('[parse] damaged beyond repair');
    });
    open();
    fireEvent.click(button('Save metadata'));
    expect((await screen.findByRole('alert')).textContent).toBe('Could not save metadata.');
    expect(replace).not.toHaveBeenCalled();
  });
});
