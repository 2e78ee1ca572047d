import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { RecentFile } from '../store';
import { FilesSection, type FilesSectionProps } from './FilesSection';
import { formatOpened, formatSize } from './formats';
import { createPreviewQueue, type PreviewSource } from './previewQueue';

afterEach(cleanup);

const REPORT: RecentFile = {
  path: '/home/ann/docs/Report.pdf',
  name: 'Report.pdf',
  size: 1536,
  openedAt: new Date(2024, 2, 3, 10, 0).getTime(),
  starred: true,
};
const INVOICE: RecentFile = {
  path: '/home/ann/bills/invoice-7.pdf',
  name: 'invoice-7.pdf',
  size: 1_572_864,
  openedAt: new Date(2024, 2, 2, 10, 0).getTime(),
};

/** A preview source that never finishes, for tests that are not about previews. */
const idle: PreviewSource = {
  readPdf: () => new Promise(() => {}),
  renderFirstPage: () => Promise.resolve(null),
  release: () => Promise.resolve(),
};

function renderSection(overrides: Partial<FilesSectionProps> = {}) {
  const props: FilesSectionProps = {
    title: 'Recent',
    files: [REPORT, INVOICE],
    starredOnly: false,
    layout: 'list',
    onLayoutChange: vi.fn(),
    onOpen: vi.fn(),
    onToggleStar: vi.fn(),
    onClear: vi.fn(),
    previews: createPreviewQueue(idle),
    ...overrides,
  };
  render(<FilesSection {...props} />);
  return props;
}

const search = (text: string) =>
  fireEvent.change(screen.getByRole('searchbox', { name: 'Search files' }), {
    target: { value: text },
  });

describe('files section: what is listed', () => {
  it.each([
    {
      when: 'the Starred view has nothing starred',
      props: { title: 'Starred', files: [], starredOnly: true },
      query: '',
      line: 'Star a file in Recent to keep it here.',
    },
    {
      when: 'the Starred view’s search matches nothing',
      props: { title: 'Starred', files: [REPORT], starredOnly: true },
      query: 'zzz',
      line: 'Star a file in Recent to keep it here.',
    },
    {
      when: 'the Recent view’s search matches nothing',
      props: {},
      query: 'zzz',
      line: 'No recent file matches that.',
    },
    {
      when: 'nothing was opened yet',
      props: { files: [] },
      query: '',
      line: 'Open a PDF and it will be waiting here next time.',
    },
    {
      when: 'nothing was opened yet and the search is blank',
      props: { files: [] },
      query: '   ',
      line: 'Open a PDF and it will be waiting here next time.',
    },
  ])('says one line when $when', ({ props, query, line }) => {
    renderSection(props);
    if (query) search(query);
    expect(screen.getByText(line)).toBeTruthy();
    expect(screen.queryByRole('table')).toBeNull();
    const others = [
      'Star a file in Recent to keep it here.',
      'No recent file matches that.',
      'Open a PDF and it will be waiting here next time.',
    ].filter((other) => other !== line);
    for (const other of others) expect(screen.queryByText(other)).toBeNull();
  });

  it.each([
    ['  REP ', ['Report.pdf']],
    ['.PDF', ['Report.pdf', 'invoice-7.pdf']],
    ['ann', []],
  ])('searching "%s" keeps the files whose name contains it', (query, names) => {
    renderSection();
    search(query);
    const listed = screen.queryAllByRole('button', { name: /^Open / });
    expect(listed.map((button) => button.getAttribute('aria-label'))).toEqual(
      names.map((name) => `Open ${name}`),
    );
  });

  it('offers "Clear" in Recent only while it lists something', () => {
    const props = renderSection();
    fireEvent.click(screen.getByRole('button', { name: 'Clear' }));
    expect(props.onClear).toHaveBeenCalledTimes(1);
    cleanup();

    renderSection({ files: [] });
    expect(screen.queryByRole('button', { name: 'Clear' })).toBeNull();
    cleanup();

    renderSection({ title: 'Starred', files: [REPORT], starredOnly: true });
    expect(screen.queryByRole('button', { name: 'Clear' })).toBeNull();
  });
});

describe('files section: list layout', () => {
  it('has the column titles and one row per file with its details', () => {
    renderSection();
    const table = screen.getByRole('table');
    const headers = within(table)
      .getAllByRole('columnheader')
      .map((cell) => cell.textContent);
    expect(headers).toEqual(['', 'Name', 'Opened', 'Size', '']);

    const rows = within(table).getAllByRole('row').slice(1);
    expect(rows).toHaveLength(2);
    const [first] = rows;
    if (!first) throw new Error('no row');
    const preview = within(first).getByRole('button', { name: 'Open Report.pdf' });
    expect(preview.getAttribute('title')).toBe(REPORT.path);
    const name = within(first).getByRole('button', { name: /^Report\.pdf/ });
    expect(name.getAttribute('title')).toBe(REPORT.path);
    expect(name.textContent).toContain('ann · docs');
    expect(first.textContent).toContain(formatOpened(REPORT.openedAt));
    expect(first.textContent).toContain('2 KB');
    expect(rows[1]?.textContent).toContain('1.5 MB');
  });

  it('opens the path from the preview and from the name', () => {
    const props = renderSection();
    fireEvent.click(screen.getByRole('button', { name: 'Open invoice-7.pdf' }));
    fireEvent.click(screen.getByRole('button', { name: /^invoice-7\.pdf/ }));
    expect(props.onOpen).toHaveBeenNthCalledWith(1, INVOICE.path);
    expect(props.onOpen).toHaveBeenNthCalledWith(2, INVOICE.path);
  });

  it.each([
    { file: REPORT, name: 'Unstar Report.pdf', tip: 'Remove star', glyph: '★', pressed: 'true' },
    {
      file: INVOICE,
      name: 'Star invoice-7.pdf',
      tip: 'Star this file',
      glyph: '☆',
      pressed: 'false',
    },
  ])('names the star toggle "$name"', ({ file, name, tip, glyph, pressed }) => {
    const props = renderSection();
    const toggle = screen.getByRole('button', { name });
    expect(toggle.getAttribute('title')).toBe(tip);
    expect(toggle.textContent).toBe(glyph);
    expect(toggle.getAttribute('aria-pressed')).toBe(pressed);
    fireEvent.click(toggle);
    expect(props.onToggleStar).toHaveBeenCalledWith(file.path);
    expect(props.onOpen).not.toHaveBeenCalled();
  });
});

describe('files section: grid layout and the layout choice', () => {
  it('shows each file as a card titled with its path', () => {
    const props = renderSection({ layout: 'grid' });
    expect(screen.queryByRole('table')).toBeNull();
    const card = screen.getByTitle(INVOICE.path);
    expect(card.textContent).toContain('invoice-7.pdf');
    expect(card.textContent).toContain(
      `${formatOpened(INVOICE.openedAt)} · ${formatSize(INVOICE.size)}`,
    );
    fireEvent.click(card);
    expect(props.onOpen).toHaveBeenCalledWith(INVOICE.path);
  });

  it.each(['list', 'grid'] as const)(
    'with %s chosen, presses it and offers the other',
    (layout) => {
      const props = renderSection({ layout });
      const group = screen.getByRole('group', { name: 'How to show files' });
      const list = within(group).getByRole('button', { name: 'List' });
      const grid = within(group).getByRole('button', { name: 'Grid' });
      expect(list.getAttribute('aria-pressed')).toBe(String(layout === 'list'));
      expect(grid.getAttribute('aria-pressed')).toBe(String(layout === 'grid'));
      fireEvent.click(layout === 'list' ? grid : list);
      expect(props.onLayoutChange).toHaveBeenCalledWith(layout === 'list' ? 'grid' : 'list');
    },
  );
});

describe('files section: previews', () => {
  it('asks for each listed file in order and shows each preview as it arrives', async () => {
    const readPdf = vi.fn(async (path: string) => ({ id: path.length, size: 1 }));
    const source: PreviewSource = {
      readPdf,
      renderFirstPage: async (pdf) =>
        pdf.id === REPORT.path.length
          ? { dataUrl: 'data:image/jpeg;base64,UkVQ', pageCount: 3 }
          : null,
      release: async () => {},
    };
    const previews = createPreviewQueue(source);
    const third: RecentFile = { ...INVOICE, path: '/x/other.pdf', name: 'other.pdf' };
    renderSection({ files: [REPORT, INVOICE, third], previews });

    await waitFor(() => expect(previews.peek(third.path)).toBeNull());
    const image = screen.getByRole('button', { name: 'Open Report.pdf' }).querySelector('img');
    expect(image?.getAttribute('src')).toBe('data:image/jpeg;base64,UkVQ');
    // No picture could be made: the generic icon stays.
    const placeholder = screen.getByRole('button', { name: 'Open invoice-7.pdf' });
    expect(placeholder.querySelector('img')).toBeNull();
    expect(placeholder.querySelector('svg')).not.toBeNull();
    expect(readPdf.mock.calls.map(([path]) => path)).toEqual([
      REPORT.path,
      INVOICE.path,
      third.path,
    ]);
  });

  it('shows remembered previews at once when the files are listed again', async () => {
    const readPdf = vi.fn(async () => ({ id: 1, size: 1 }));
    const previews = createPreviewQueue({
      readPdf,
      renderFirstPage: async () => ({ dataUrl: 'data:image/jpeg;base64,QQ', pageCount: 1 }),
      release: async () => {},
    });
    renderSection({ files: [REPORT], previews });
    await waitFor(() => expect(previews.peek(REPORT.path)).toBe('data:image/jpeg;base64,QQ'));
    cleanup();

    renderSection({ layout: 'grid', files: [REPORT], previews });
    const image = screen.getByTitle(REPORT.path).querySelector('img');
    expect(image?.getAttribute('src')).toBe('data:image/jpeg;base64,QQ');
    expect(readPdf).toHaveBeenCalledTimes(1);
  });
});
