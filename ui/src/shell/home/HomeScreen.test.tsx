import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { DocumentProvider, type RecentFile } from '../store';
import { HomeScreen, type HomeScreenProps } from './HomeScreen';
import { createPreviewQueue } from './previewQueue';

const day = (d: number) => new Date(2024, 2, d, 10, 0).getTime();
const RECENTS: RecentFile[] = [
  { path: '/home/ann/docs/report.pdf', name: 'report.pdf', size: 512, openedAt: day(5) },
  { path: '/home/ann/bills/invoice.pdf', name: 'invoice.pdf', size: 1536, openedAt: day(4) },
  {
    path: '/home/ann/docs/deed.pdf',
    name: 'deed.pdf',
    size: 2048,
    openedAt: day(3),
    starred: true,
  },
];

let settings: Record<string, unknown>;
let post: ReturnType<typeof vi.fn<(message: PvHostMessage) => Promise<unknown>>>;

const sent = (cmd: string) =>
  post.mock.calls.filter(([message]) => message.cmd === cmd).map(([message]) => message.args);

beforeEach(() => {
  settings = { recents: RECENTS.map((entry) => ({ ...entry })) };
  post = vi.fn(async ({ cmd, args }: PvHostMessage): Promise<unknown> => {
    switch (cmd) {
      case 'config_get':
        return JSON.stringify(settings);
      case 'config_set':
        settings = JSON.parse(String(args.data)) as Record<string, unknown>;
        return null;
      case 'startup_file':
        return null;
      case 'blob_read_path':
        return { id: 41, size: 512 };
      case 'renderer_open':
        throw new Error('[parse] no PDF header');
      default:
        return null;
    }
  });
  vi.stubGlobal('webkit', { messageHandlers: { pv: { postMessage: post } } });
  // Failures the store turns into sentences are logged on the way.
  vi.spyOn(console, 'error').mockImplementation(() => {});
  vi.spyOn(console, 'warn').mockImplementation(() => {});
});

afterEach(cleanup);

async function renderHome(overrides: Partial<HomeScreenProps> = {}) {
  const props: HomeScreenProps = {
    onStartTool: vi.fn(),
    onOpenDialog: vi.fn(),
    onSignIn: vi.fn(),
    onOpenDriveWebsite: vi.fn(),
    // Previews are not what these tests are about; this queue never finishes one.
    previews: createPreviewQueue({
      readPdf: () => new Promise(() => {}),
      renderFirstPage: async () => null,
      release: async () => {},
    }),
    ...overrides,
  };
  render(
    <DocumentProvider>
      <HomeScreen {...props} />
    </DocumentProvider>,
  );
  // The recent files have arrived, in whichever layout.
  await screen.findAllByTitle('/home/ann/docs/report.pdf');
  return props;
}

const nav = () => within(screen.getByRole('navigation', { name: 'Home' }));

describe('home navigation', () => {
  it('counts recent, starred and all tools, and not the drive', async () => {
    await renderHome();
    const names = nav()
      .getAllByRole('button')
      .map((button) => button.textContent);
    expect(names).toEqual(['Recent3', 'Starred1', 'Drive', 'All tools37']);
    expect(
      nav()
        .getByRole('button', { name: /^Recent/ })
        .getAttribute('aria-current'),
    ).toBe('page');
  });

  it('hides a count of 0', async () => {
    settings = { recents: [RECENTS[0]] };
    await renderHome();
    expect(nav().getByRole('button', { name: /^Starred/ }).textContent).toBe('Starred');
  });

  it.each([
    {
      entry: /^Starred/,
      shows: () => screen.getByRole('heading', { name: 'Starred' }),
    },
    { entry: /^Drive/, shows: () => screen.getByRole('heading', { name: 'Your Drive' }) },
    {
      entry: /^All tools/,
      shows: () => screen.getByRole('searchbox', { name: 'Search tools' }),
    },
  ])('switches to the view of $entry', async ({ entry, shows }) => {
    await renderHome();
    fireEvent.click(nav().getByRole('button', { name: entry }));
    expect(shows()).toBeTruthy();
    expect(screen.queryByRole('heading', { name: 'Tools you use' })).toBeNull();
    expect(nav().getByRole('button', { name: entry }).getAttribute('aria-current')).toBe('page');
  });

  it('lists only the starred files under Starred', async () => {
    await renderHome();
    fireEvent.click(nav().getByRole('button', { name: /^Starred/ }));
    const opens = screen.getAllByRole('button', { name: /^Open / });
    expect(opens.map((button) => button.getAttribute('aria-label'))).toEqual(['Open deed.pdf']);
    expect(screen.queryByRole('button', { name: 'Clear' })).toBeNull();
  });
});

describe('home: recent view cards', () => {
  it('starts the first two suggested tools and opens the dialog from "Open a PDF"', async () => {
    const props = await renderHome();
    const card = within(
      screen.getByRole('heading', { name: 'Tools you use' }).closest('section') as HTMLElement,
    );
    // Nothing used yet: the defaults.
    const merge = await card.findByRole('button', { name: 'Merge PDF' });
    expect(merge.textContent).toContain('Combine several PDFs into one.');
    expect(merge.textContent).toContain('Use now');
    expect(card.getByRole('button', { name: 'Fill & sign' })).toBeTruthy();
    expect(card.queryByRole('button', { name: 'Compress PDF' })).toBeNull();

    fireEvent.click(merge);
    expect(props.onStartTool).toHaveBeenCalledWith('merge-pdf');
    fireEvent.click(card.getByRole('button', { name: 'Open a PDF' }));
    expect(props.onOpenDialog).toHaveBeenCalledTimes(1);
  });

  it('"All 37 tools →" shows every tool, and a card there starts its tool', async () => {
    const props = await renderHome();
    fireEvent.click(screen.getByRole('button', { name: 'All 37 tools →' }));
    expect(screen.getByRole('searchbox', { name: 'Search tools' })).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Images to PDF' }));
    expect(props.onStartTool).toHaveBeenCalledWith('images-to-pdf');
  });

  it('shows the drive as signed out, with a way to sign in and to the Drive view', async () => {
    const props = await renderHome();
    const card = within(
      screen.getByRole('heading', { name: 'Drive' }).closest('section') as HTMLElement,
    );
    expect(card.getByText('Sign in to see the latest PDFs in your Parvelo Drive.')).toBeTruthy();
    fireEvent.click(card.getByRole('button', { name: 'Sign in' }));
    expect(props.onSignIn).toHaveBeenCalledTimes(1);

    fireEvent.click(card.getByRole('button', { name: 'All files →' }));
    expect(screen.getByRole('heading', { name: 'Your Drive' })).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'All files →' }));
    expect(props.onOpenDriveWebsite).toHaveBeenCalledTimes(1);
    // No list is asked for while nobody is signed in.
    expect(post.mock.calls.some(([message]) => /storage|drive/.test(message.cmd))).toBe(false);
  });
});

describe('home: files', () => {
  it('stars a file in the stored list and counts it under Starred', async () => {
    await renderHome();
    fireEvent.click(screen.getByRole('button', { name: 'Star invoice.pdf' }));
    const toggle = await screen.findByRole('button', { name: 'Unstar invoice.pdf' });
    expect(toggle.getAttribute('aria-pressed')).toBe('true');
    expect(nav().getByRole('button', { name: /^Starred/ }).textContent).toBe('Starred2');
    const stored = settings.recents as RecentFile[];
    expect(stored.find((entry) => entry.name === 'invoice.pdf')?.starred).toBe(true);
  });

  it('"Clear" keeps only the starred files', async () => {
    await renderHome();
    fireEvent.click(screen.getByRole('button', { name: 'Clear' }));
    await waitFor(() =>
      expect(screen.queryByRole('button', { name: 'Open report.pdf' })).toBeNull(),
    );
    expect(screen.getByRole('button', { name: 'Open deed.pdf' })).toBeTruthy();
    expect((settings.recents as RecentFile[]).map((entry) => entry.name)).toEqual(['deed.pdf']);
  });

  it('starts in the stored layout and stores a new choice', async () => {
    settings.recentView = 'grid';
    await renderHome();
    const group = within(screen.getByRole('group', { name: 'How to show files' }));
    await waitFor(() =>
      expect(group.getByRole('button', { name: 'Grid' }).getAttribute('aria-pressed')).toBe('true'),
    );
    expect(screen.queryByRole('table')).toBeNull();

    fireEvent.click(group.getByRole('button', { name: 'List' }));
    expect(screen.getByRole('table')).toBeTruthy();
    await waitFor(() => expect(settings.recentView).toBe('list'));
    expect(settings.recents).toHaveLength(3);
  });

  it('opens a file by its name and shows the store’s error above the view', async () => {
    await renderHome();
    expect(screen.queryByRole('alert')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: /^invoice\.pdf/ }));
    const alert = await screen.findByRole('alert');
    expect(alert.textContent).toBe('Could not open this PDF.');
    expect(sent('blob_read_path')).toEqual([{ path: '/home/ann/bills/invoice.pdf' }]);
  });
});
