import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { OutlineEntry, PageLabelRange } from '../rendering';
import { OutlinePane } from './OutlinePane';
import { PageIndicator } from './PageIndicator';

afterEach(cleanup);

const entry = (title: string, depth: number, page: number, more: Partial<OutlineEntry> = {}) => ({
  title,
  depth,
  page,
  uri: '',
  open: false,
  ...more,
});

describe('OutlinePane', () => {
  const outline: OutlineEntry[] = [
    entry('Intro', 0, 0),
    entry('Chapter 1', 0, 2, { open: true }),
    entry('Section 1.1', 1, 3),
    entry('Chapter 2', 0, 6),
    entry('Section 2.1', 1, 7),
    entry('Web site', 0, -1, { uri: 'https://example.org/' }),
  ];

  function pane(currentPage: number) {
    const props = { onChoose: vi.fn(), onExternal: vi.fn(), onHide: vi.fn() };
    const view = render(<OutlinePane outline={outline} currentPage={currentPage} {...props} />);
    return { ...props, view };
  }
  const current = () =>
    document.querySelector('[aria-current="location"] > .outline-row .outline-entry')?.textContent;

  it('shows entries folded as the document says and scrolls to a chosen one', () => {
    const { onChoose, onExternal } = pane(0);
    expect(screen.getByText('Section 1.1')).toBeTruthy();
    expect(screen.queryByText('Section 2.1')).toBeNull();
    fireEvent.click(screen.getByText('Section 1.1'));
    expect(onChoose).toHaveBeenCalledWith(3);
    fireEvent.click(screen.getByText('Web site'));
    expect(onExternal).toHaveBeenCalledWith('https://example.org/');
  });

  it('marks the entry of the current page, or the folded entry hiding it', () => {
    const { view } = pane(4);
    expect(current()).toBe('Section 1.1');
    view.rerender(
      <OutlinePane
        outline={outline}
        currentPage={8}
        onChoose={vi.fn()}
        onExternal={vi.fn()}
        onHide={vi.fn()}
      />,
    );
    expect(current()).toBe('Chapter 2');
    fireEvent.click(screen.getByRole('button', { name: 'Expand Chapter 2' }));
    expect(current()).toBe('Section 2.1');
  });

  it('says when the document has no outline', () => {
    render(
      <OutlinePane
        outline={[]}
        currentPage={0}
        onChoose={vi.fn()}
        onExternal={vi.fn()}
        onHide={vi.fn()}
      />,
    );
    expect(screen.getByText('This document has no outline.')).toBeTruthy();
  });
});

describe('PageIndicator', () => {
  const labels: PageLabelRange[] = [
    { startPage: 0, style: 'r', prefix: '', firstNumber: 1 },
    { startPage: 2, style: 'D', prefix: '', firstNumber: 1 },
  ];

  function indicator(pageLabels: PageLabelRange[] = labels) {
    const onGoToPage = vi.fn();
    render(
      <PageIndicator
        currentPage={1}
        pageCount={10}
        pageLabels={pageLabels}
        onGoToPage={onGoToPage}
        editRequest={0}
      />,
    );
    return onGoToPage;
  }

  const type = (text: string, key = 'Enter') => {
    const field = screen.getByRole('textbox', { name: 'Go to page' });
    fireEvent.change(field, { target: { value: text } });
    fireEvent.keyDown(field, { key });
    return field;
  };

  it('reads "n / count" with the page label beside it', () => {
    indicator();
    expect(document.querySelector('.page-indicator')?.textContent).toBe('2 / 10');
    expect(document.querySelector('.page-label')?.textContent).toBe('(ii)');
  });

  it('shows no label where labels are plain numbers or missing', () => {
    indicator([]);
    expect(document.querySelector('.page-label')).toBeNull();
  });

  it.each([
    { typed: '7', page: 8 }, // the label "7": the seventh page after the two roman ones
    { typed: 'i', page: 0 },
    { typed: '10', page: 9 },
  ])('goes to page $page for "$typed"', ({ typed, page }) => {
    const onGoToPage = indicator();
    fireEvent.click(screen.getByRole('button', { name: /go to page/i }));
    type(typed);
    expect(onGoToPage).toHaveBeenCalledWith(page);
    expect(screen.queryByRole('textbox')).toBeNull();
  });

  it('keeps the field open and marked for something that is no page, and Escape leaves it', () => {
    const onGoToPage = indicator();
    fireEvent.click(screen.getByRole('button', { name: /go to page/i }));
    expect(type('99').getAttribute('aria-invalid')).toBe('true');
    expect(onGoToPage).not.toHaveBeenCalled();
    type('99', 'Escape');
    expect(screen.queryByRole('textbox')).toBeNull();
  });
});
