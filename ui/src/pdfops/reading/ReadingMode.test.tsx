import { cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installTestHost, testDocument, type TestHost } from '../dock/testHost';
import { ReadingMode } from './ReadingMode';

let host: TestHost;

const page = (text: string) => ({ width: 800, height: 1035, spans: [], text, styles: {} });

beforeEach(() => {
  host = installTestHost({
    pdf_extract_text: () => ({
      pages: [page('Title\n\nFirst line\nof the body.\n'), page('  \n'), page('Last words.')],
      fullText: '',
    }),
  });
  vi.spyOn(console, 'error').mockImplementation(() => {});
});

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

describe('reading mode', () => {
  it('sets each page’s paragraphs in one column scaled by the zoom', async () => {
    const onExit = vi.fn();
    render(<ReadingMode doc={testDocument({ blobId: 9 })} zoom={1.5} onExit={onExit} />);
    expect(screen.getByText('Preparing…')).toBeTruthy();
    const first = await screen.findByRole('region', { name: 'Page 1' });
    expect(
      within(first)
        .getAllByText(/./)
        .map((p) => p.textContent),
    ).toEqual(['Title', 'First line of the body.']);
    expect(screen.getByRole('region', { name: 'Page 2' }).textContent).toBe(
      'No selectable text on page 2.',
    );
    expect(screen.getByRole('region', { name: 'Page 3' }).textContent).toBe('Last words.');
    expect(screen.queryByText('Preparing…')).toBeNull();
    const column = first.parentElement!;
    expect([column.style.maxWidth, column.style.fontSize]).toEqual(['1020px', '25.5px']);
    expect(host.calls('pdf_extract_text')).toEqual([{ id: 9, width: 800 }]);
    // The keyboard scrolls the text without a click first.
    expect(document.activeElement).toBe(first.closest('.reading-mode-scroll'));

    fireEvent.click(screen.getByRole('button', { name: 'Done' }));
    expect(onExit).toHaveBeenCalledOnce();
  });

  it('says so when the text cannot be extracted', async () => {
    host.answer('pdf_extract_text', () => {
      throw new Error('[parse] damaged beyond repair');
    });
    render(<ReadingMode doc={testDocument()} zoom={1} onExit={() => {}} />);
    expect((await screen.findByRole('alert')).textContent).toBe('Could not extract the text.');
  });
});
