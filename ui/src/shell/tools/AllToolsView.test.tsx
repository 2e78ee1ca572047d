import { cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { AllToolsView } from './AllToolsView';

afterEach(cleanup);

function renderView() {
  const onPick = vi.fn<(toolId: string) => void>();
  render(<AllToolsView onPick={onPick} />);
  return onPick;
}

const headings = () => screen.queryAllByRole('heading').map((heading) => heading.textContent);
const cardNames = () =>
  screen
    .getAllByRole('button')
    .filter((button) => button.classList.contains('tool-card'))
    .map((button) => button.querySelector('.tool-card-name')?.textContent);
const search = () => screen.getByRole('searchbox', { name: 'Search tools' }) as HTMLInputElement;
const chip = (name: string) => screen.getByRole('button', { name });

describe('AllToolsView', () => {
  it('lists all 37 tools by category, "Create" included', () => {
    renderView();
    expect(search().placeholder).toBe('Search 37 tools');
    expect(headings()).toEqual([
      'Organize',
      'Create',
      'Read',
      'Convert',
      'Optimize',
      'Edit & sign',
      'Secure',
    ]);
    expect(cardNames()).toHaveLength(37);
    expect(chip('All').getAttribute('aria-pressed')).toBe('true');
    expect(chip('Sign-in').getAttribute('aria-pressed')).toBe('false');
  });

  it('keeps the tools whose name and blurb contain the search text, any case', () => {
    renderView();
    fireEvent.change(search(), { target: { value: 'PAGES' } });
    expect(headings()).toEqual(['Organize', 'Create', 'Edit & sign']);
    expect(cardNames()).toEqual([
      'Organize pages',
      'Extract pages',
      'Delete pages',
      'Reverse pages',
      'Scan to PDF',
      'Add page numbers',
    ]);

    fireEvent.change(search(), { target: { value: 'no tool says this' } });
    expect(headings()).toEqual([]);
  });

  it('shows only the sign-in tools under the "Sign-in" chip, each tagged', () => {
    renderView();
    fireEvent.click(chip('Sign-in'));
    expect(chip('Sign-in').getAttribute('aria-pressed')).toBe('true');
    expect(chip('All').getAttribute('aria-pressed')).toBe('false');
    expect(headings()).toEqual(['Read', 'Convert', 'Secure']);
    const cards = screen
      .getAllByRole('button')
      .filter((button) => button.classList.contains('tool-card'));
    expect(cards).toHaveLength(13);
    for (const card of cards) expect(within(card).getByText('Sign-in')).toBeTruthy();

    fireEvent.change(search(), { target: { value: 'unlock' } });
    expect(cardNames()).toEqual(['Unlock PDF']);
    fireEvent.click(chip('All'));
    expect(cardNames()).toEqual(['Unlock PDF']);
  });

  it('starts the tool of a card, described by its blurb', () => {
    const onPick = renderView();
    const card = screen.getByRole('button', { name: 'Images to PDF' });
    expect(card.getAttribute('aria-describedby')).toBeTruthy();
    expect(within(card).getByText('Turn photos or scans into a PDF.')).toBeTruthy();
    expect(within(card).queryByText('Sign-in')).toBeNull();
    fireEvent.click(card);
    expect(onPick).toHaveBeenCalledWith('images-to-pdf');
  });
});
