import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  forgetInstalledUpdate,
  type UpdateOffer,
  type UpdateOperations,
} from '../../bridge/updates';
import { installScaleShortcuts } from '../appearance';
import { quitQuestion } from '../store/QuitDialog';
import { forgetEndpoints } from '../../bridge/endpoints';
import { forgetLicenseNotices } from './licenses';
import { RestartGuard } from './RestartGuard';
import { SettingsDialog } from './SettingsDialog';
import { UpdateBar } from './UpdateBar';

// The restart question depends only on how many documents are unsaved.
const documentState = vi.hoisted(() => ({ dirtyCount: 0 }));
vi.mock('../store', () => ({ useDocument: () => documentState }));

type Reply = (args: Record<string, unknown>) => unknown;

let replies: Map<string, Reply>;
let post: ReturnType<typeof vi.fn<(message: PvHostMessage) => Promise<unknown>>>;

const sent = (cmd: string) =>
  post.mock.calls.filter(([message]) => message.cmd === cmd).map(([message]) => message.args);

/** A reply the test settles by hand. */
function pending() {
  let resolve!: (value: unknown) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { reply: () => promise, resolve, reject };
}

beforeEach(() => {
  localStorage.clear();
  delete document.documentElement.dataset.theme;
  documentState.dirtyCount = 0;
  forgetInstalledUpdate();
  forgetLicenseNotices();
  forgetEndpoints();
  replies = new Map<string, Reply>([['app_version', () => '1.2.8']]);
  post = vi.fn(async ({ cmd, args }: PvHostMessage) => {
    const reply = replies.get(cmd);
    return reply ? reply(args) : null;
  });
  vi.stubGlobal('webkit', { messageHandlers: { pv: { postMessage: post } } });
});

afterEach(cleanup);

function openSettings() {
  const onClose = vi.fn();
  render(
    <RestartGuard>
      <SettingsDialog onClose={onClose} />
    </RestartGuard>,
  );
  return { onClose, dialog: screen.getByRole('dialog', { name: 'Settings' }) };
}

describe('settings dialog', () => {
  it('holds its three sections and closes with Done, ×, Escape and the backdrop', () => {
    const { onClose, dialog } = openSettings();
    expect(
      within(dialog)
        .getAllByRole('heading', { level: 3 })
        .map((heading) => heading.textContent),
    ).toEqual(['Appearance', 'General', 'About']);
    expect(
      within(dialog).getByText('System follows your desktop appearance setting.'),
    ).toBeTruthy();

    fireEvent.click(within(dialog).getByRole('button', { name: 'Done' }));
    fireEvent.click(within(dialog).getByRole('button', { name: 'Close' }));
    fireEvent.keyDown(dialog, { key: 'Escape' });
    fireEvent.mouseDown(dialog.parentElement as HTMLElement);
    expect(onClose).toHaveBeenCalledTimes(4);
  });

  it('shows the three theme cards in order and applies a chosen one at once', () => {
    localStorage.setItem('pv:theme', 'system');
    const { dialog } = openSettings();
    const cards = ['System', 'Light', 'Dark'].map((name) =>
      within(dialog).getByRole('button', { name: new RegExp(`^${name}`) }),
    );
    expect(cards.map((card) => card.getAttribute('aria-pressed'))).toEqual([
      'true',
      'false',
      'false',
    ]);
    expect(cards[0]?.textContent).toContain('✓');

    fireEvent.click(cards[2] as HTMLElement);
    expect(document.documentElement.dataset.theme).toBe('dark');
    expect(localStorage.getItem('pv:theme')).toBe('dark');
    expect(cards.map((card) => card.getAttribute('aria-pressed'))).toEqual([
      'false',
      'false',
      'true',
    ]);
    expect(cards[0]?.textContent).not.toContain('✓');
  });

  it('opens on the current interface size and sets a chosen step at once', () => {
    localStorage.setItem('ui-scale', '1.3');
    const { dialog } = openSettings();
    const group = within(dialog).getByRole('group', { name: 'Interface size' });
    const steps = within(group).getAllByRole('button');
    expect(steps.map((step) => step.textContent)).toEqual([
      '90%',
      '100%',
      '115%',
      '130%',
      '150%',
      '175%',
    ]);
    expect(steps.filter((step) => step.getAttribute('aria-pressed') === 'true')).toEqual([
      steps[3],
    ]);

    fireEvent.click(within(group).getByRole('button', { name: '150%' }));
    expect(localStorage.getItem('ui-scale')).toBe('1.5');
    expect(sent('webview_set_zoom')).toEqual([{ factor: 1.5 }]);
    expect(within(group).getByRole('button', { name: '150%' }).getAttribute('aria-pressed')).toBe(
      'true',
    );
  });

  it('follows a size changed with the keyboard while it is open', () => {
    const uninstall = installScaleShortcuts();
    const { dialog } = openSettings();
    act(() => {
      window.dispatchEvent(new KeyboardEvent('keydown', { key: '=', ctrlKey: true }));
    });
    const group = within(dialog).getByRole('group', { name: 'Interface size' });
    expect(within(group).getByRole('button', { name: '115%' }).getAttribute('aria-pressed')).toBe(
      'true',
    );
    uninstall();
  });

  it.each([
    {
      platform: 'this desktop',
      agent: 'Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15',
      hint: 'Open your desktop settings to make Parvelo your default.',
    },
    {
      platform: 'a Mac',
      agent: 'Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15',
      hint: 'Opens System Settings. On a Mac you set this per file: right-click a PDF, Get Info, Open with, Change All.',
    },
  ])(
    'on $platform the default-app row explains itself and opens the settings',
    ({ agent, hint }) => {
      vi.spyOn(navigator, 'userAgent', 'get').mockReturnValue(agent);
      const { dialog } = openSettings();
      const row = within(dialog).getByRole('button', { name: /Default PDF app/ });
      expect(row.textContent).toContain(hint);
      expect(row.textContent).toContain('→');
      fireEvent.click(row);
      expect(sent('open_default_apps_settings')).toHaveLength(1);
    },
  );

  it('flips usage sharing from its row, pinging when turned on only if a day has passed', () => {
    localStorage.setItem('pv:telemetry-last', String(Date.now() - 60_000));
    const { dialog } = openSettings();
    const row = within(dialog).getByRole('switch', { name: /Share anonymous usage/ });
    expect(row.textContent).toContain('App version and OS only, never your files.');
    expect(row.getAttribute('aria-checked')).toBe('true');

    fireEvent.click(row);
    expect(row.getAttribute('aria-checked')).toBe('false');
    expect(localStorage.getItem('pv:telemetry')).toBe('off');

    fireEvent.click(row);
    expect(row.getAttribute('aria-checked')).toBe('true');
    expect(localStorage.getItem('pv:telemetry')).toBe('on');
    expect(sent('send_telemetry_ping')).toHaveLength(0);

    localStorage.setItem('pv:telemetry-last', String(Date.now() - 25 * 3_600_000));
    fireEvent.click(row);
    fireEvent.click(row);
    expect(sent('send_telemetry_ping')).toHaveLength(1);
  });

  it('starts the switch off when sharing was turned off', () => {
    localStorage.setItem('pv:telemetry', 'off');
    const { dialog } = openSettings();
    expect(
      within(dialog)
        .getByRole('switch', { name: /Share anonymous usage/ })
        .getAttribute('aria-checked'),
    ).toBe('false');
  });
});

describe('about section', () => {
  it('shows the name, the icon and the host’s version once known', async () => {
    const version = pending();
    replies.set('app_version', version.reply);
    const { dialog } = openSettings();
    expect(within(dialog).getByText('Parvelo PDF')).toBeTruthy();
    expect(dialog.querySelector('img.about-icon')?.getAttribute('src')).toBe('/icon.png');
    expect(within(dialog).queryByText(/^v/)).toBeNull();

    await act(async () => version.resolve('1.2.8'));
    expect(within(dialog).getByText('v1.2.8')).toBeTruthy();
  });

  it('leaves the version line out when the version cannot be read', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    replies.set('app_version', () => Promise.reject('unavailable'));
    const { dialog } = openSettings();
    await act(async () => {});
    expect(dialog.querySelector('.about-version')).toBeNull();
  });

  // The web origin is the host's setting, not a copy in the page.
  it.each([
    ['Terms ↗', 'https://web.example.test/terms'],
    ['Privacy ↗', 'https://web.example.test/privacy'],
  ])('"%s" opens %s in the browser', async (name, url) => {
    replies.set('app_endpoints', () => ({
      apiBase: 'https://api.example.test/api',
      webOrigin: 'https://web.example.test',
    }));
    const { dialog } = openSettings();
    fireEvent.click(within(dialog).getByRole('button', { name }));
    await waitFor(() => expect(sent('open_url')).toEqual([{ url }]));
  });

  describe('licences view', () => {
    let fetchMock: ReturnType<typeof vi.fn>;

    beforeEach(() => {
      fetchMock = vi.fn(
        async () =>
          new Response('react (18.3.1, npm, MIT)\n\nMIT License', {
            headers: { 'content-type': 'text/plain' },
          }),
      );
      vi.stubGlobal('fetch', fetchMock);
    });

    it('opens once the notices are loaded, and loads them only once', async () => {
      const { dialog, onClose } = openSettings();
      fireEvent.click(within(dialog).getByRole('button', { name: 'Licenses' }));
      const view = await screen.findByRole('dialog', { name: 'Third-party licenses' });
      expect(within(view).getByRole('heading').textContent).toBe('Third-party licenses');
      expect(view.querySelector('pre')?.textContent).toContain('MIT License');
      expect(fetchMock).toHaveBeenCalledWith('/licenses.txt');

      fireEvent.click(within(view).getByRole('button', { name: 'Close' }));
      expect(screen.queryByRole('dialog', { name: 'Third-party licenses' })).toBeNull();

      fireEvent.click(within(dialog).getByRole('button', { name: 'Licenses' }));
      const again = await screen.findByRole('dialog', { name: 'Third-party licenses' });
      expect(fetchMock).toHaveBeenCalledTimes(1);

      // Escape closes only the view on top; the settings stay open.
      fireEvent.keyDown(again, { key: 'Escape' });
      expect(screen.queryByRole('dialog', { name: 'Third-party licenses' })).toBeNull();
      expect(onClose).not.toHaveBeenCalled();
    });

    it('shows long notices in sections, the first at once and all of them soon after', async () => {
      const block = (n: number) => `library ${n}\n${'x'.repeat(3000)}\n\n`;
      const notices = Array.from({ length: 60 }, (_, n) => block(n)).join('');
      fetchMock.mockImplementationOnce(async () => new Response(notices));
      const { dialog } = openSettings();
      fireEvent.click(within(dialog).getByRole('button', { name: 'Licenses' }));
      const view = await screen.findByRole('dialog', { name: 'Third-party licenses' });
      const shown = () => [...view.querySelectorAll('pre')].map((pre) => pre.textContent).join('');
      expect(view.querySelectorAll('pre').length).toBeLessThan(10);
      expect(shown().startsWith(block(0))).toBe(true);
      await waitFor(() => expect(shown()).toBe(notices));
    });

    it.each([
      { case: 'a failed request', respond: () => Promise.reject(new TypeError('Load failed')) },
      { case: 'a missing file', respond: async () => new Response('', { status: 404 }) },
      {
        case: 'the start page in its place',
        respond: async () =>
          new Response('<!doctype html>', { headers: { 'content-type': 'text/html' } }),
      },
    ])('stays closed after $case, and tries again next time', async ({ respond }) => {
      vi.spyOn(console, 'error').mockImplementation(() => {});
      fetchMock.mockImplementationOnce(respond);
      const { dialog } = openSettings();
      fireEvent.click(within(dialog).getByRole('button', { name: 'Licenses' }));
      await waitFor(() => expect(console.error).toHaveBeenCalled());
      expect(screen.queryByRole('dialog', { name: 'Third-party licenses' })).toBeNull();

      fireEvent.click(within(dialog).getByRole('button', { name: 'Licenses' }));
      await screen.findByRole('dialog', { name: 'Third-party licenses' });
      expect(fetchMock).toHaveBeenCalledTimes(2);
    });
  });
});

describe('update control', () => {
  const offer = {
    version: '1.3.0',
    url: 'https://dl.example.test/pdf/1.3.0/parvelo-pdf',
    currentVersion: '1.2.8',
    notes: null,
    date: null,
  };

  async function reachAvailable(dialog: HTMLElement) {
    replies.set('update_check', () => offer);
    fireEvent.click(within(dialog).getByRole('button', { name: 'Check for updates' }));
    return within(dialog).findByRole('button', { name: 'Update to 1.3.0' });
  }

  it('goes from checking to up to date, and checks again on request', async () => {
    const check = pending();
    replies.set('update_check', check.reply);
    const { dialog } = openSettings();

    fireEvent.click(within(dialog).getByRole('button', { name: 'Check for updates' }));
    expect(within(dialog).getByText('Checking…')).toBeTruthy();
    expect(within(dialog).queryByRole('button', { name: /Check/ })).toBeNull();

    await act(async () => check.resolve(null));
    const again = within(dialog).getByRole('button', { name: 'Up to date · Check again' });

    replies.set('update_check', () => offer);
    fireEvent.click(again);
    await within(dialog).findByRole('button', { name: 'Update to 1.3.0' });
    expect(sent('update_check')).toHaveLength(2);
  });

  it('says that a failed check failed, never “Up to date”, and checks again on request', async () => {
    replies.set('update_check', () => Promise.reject('Could not check for updates.'));
    const { dialog } = openSettings();
    fireEvent.click(within(dialog).getByRole('button', { name: 'Check for updates' }));
    const again = await within(dialog).findByRole('button', {
      name: 'Could not check for updates · Check again',
    });
    expect(within(dialog).queryByText(/Up to date/)).toBeNull();

    replies.set('update_check', () => offer);
    fireEvent.click(again);
    await within(dialog).findByRole('button', { name: 'Update to 1.3.0' });
  });

  it('shows the download’s percentage and returns to the offer when the install fails', async () => {
    const install = pending();
    replies.set('update_install', install.reply);
    const { dialog } = openSettings();
    fireEvent.click(await reachAvailable(dialog));

    expect(within(dialog).getByText('Updating… 0%')).toBeTruthy();
    act(() => window.__pvHost?.emit('update-progress', { downloaded: 333, total: 1000 }));
    expect(within(dialog).getByText('Updating… 33%')).toBeTruthy();

    await act(async () => install.reject('The update’s signature is not valid.'));
    expect(within(dialog).getByRole('button', { name: 'Update to 1.3.0' })).toBeTruthy();
    expect(sent('app_restart')).toHaveLength(0);
  });

  it('restarts at once after installing when nothing is unsaved', async () => {
    const { dialog } = openSettings();
    fireEvent.click(await reachAvailable(dialog));
    await waitFor(() => expect(sent('app_restart')).toHaveLength(1));
    expect(screen.queryByRole('dialog', { name: 'Unsaved changes' })).toBeNull();
  });

  it('asks first when documents are unsaved: “Keep working” stays, “Quit anyway” restarts', async () => {
    documentState.dirtyCount = 2;
    const { dialog } = openSettings();
    fireEvent.click(await reachAvailable(dialog));

    let question = await screen.findByRole('dialog', { name: 'Unsaved changes' });
    expect(within(question).getByText(quitQuestion(2))).toBeTruthy();
    fireEvent.click(within(question).getByRole('button', { name: 'Keep working' }));
    expect(screen.queryByRole('dialog', { name: 'Unsaved changes' })).toBeNull();
    expect(sent('app_restart')).toHaveLength(0);
    // What was installed starts at the next launch; this run offers it no more.
    expect(within(dialog).getByRole('button', { name: 'Up to date · Check again' })).toBeTruthy();

    // A second install (a newer version) asks again.
    replies.set('update_check', () => ({ ...offer, version: '1.3.1', url: `${offer.url}-1.3.1` }));
    fireEvent.click(within(dialog).getByRole('button', { name: 'Up to date · Check again' }));
    fireEvent.click(await within(dialog).findByRole('button', { name: 'Update to 1.3.1' }));
    question = await screen.findByRole('dialog', { name: 'Unsaved changes' });
    fireEvent.click(within(question).getByRole('button', { name: 'Quit anyway' }));
    expect(sent('app_restart')).toHaveLength(1);
  });
});

describe('update bar', () => {
  let feed: string | null;
  let operations: UpdateOperations & {
    check: ReturnType<typeof vi.fn<() => Promise<UpdateOffer | null>>>;
    install: ReturnType<
      typeof vi.fn<(offer: UpdateOffer, onProgress: (fraction: number) => void) => Promise<void>>
    >;
  };

  beforeEach(() => {
    vi.useFakeTimers();
    feed = '1.3.0';
    operations = {
      check: vi.fn(async () =>
        feed
          ? {
              version: feed,
              url: `https://dl.example.test/${feed}`,
              currentVersion: '1.2.8',
              notes: null,
              date: null,
            }
          : null,
      ),
      install: vi.fn(async () => {}),
    };
  });

  afterEach(() => {
    cleanup();
    vi.useRealTimers();
  });

  async function advance(ms: number) {
    await act(async () => {
      await vi.advanceTimersByTimeAsync(ms);
    });
  }

  function renderBar() {
    render(
      <RestartGuard>
        <UpdateBar operations={operations} />
      </RestartGuard>,
    );
  }

  const bar = () => document.querySelector('.update-bar');

  it('appears 2 s after it is first shown, with the offered version', async () => {
    renderBar();
    await advance(1_999);
    expect(bar()).toBeNull();
    await advance(1);
    expect(bar()?.textContent).toBe(
      'Update available · version 1.3.0 is ready to install.Update nowLater',
    );
    expect(screen.getByText('Update available').tagName).toBe('STRONG');
  });

  it('hides on “Later” until 24 hours have passed, but shows a newer version at once', async () => {
    renderBar();
    await advance(2_000);
    fireEvent.click(screen.getByRole('button', { name: 'Later' }));
    expect(bar()).toBeNull();

    await advance(6 * 3_600_000);
    expect(operations.check).toHaveBeenCalledTimes(2);
    expect(bar()).toBeNull();

    await advance(18 * 3_600_000 - 1);
    expect(bar()).toBeNull();
    await advance(1);
    expect(bar()).not.toBeNull();

    fireEvent.click(screen.getByRole('button', { name: 'Later' }));
    feed = '1.3.1';
    await advance(6 * 3_600_000);
    expect(screen.getByText(/version 1\.3\.1 is ready/)).toBeTruthy();
  });

  it('shows progress while busy, and the offer again when the install fails', async () => {
    let report!: (fraction: number) => void;
    let fail!: (reason: unknown) => void;
    operations.install.mockImplementation(
      (_offer, onProgress) =>
        new Promise<void>((_resolve, reject) => {
          report = onProgress;
          fail = reject;
        }),
    );
    renderBar();
    await advance(2_000);
    fireEvent.click(screen.getByRole('button', { name: 'Update now' }));

    expect(bar()?.textContent).toContain('Updating to 1.3.0, the app will restart…');
    expect(screen.queryByRole('button', { name: 'Update now' })).toBeNull();
    const progress = screen.getByRole('progressbar');
    expect(progress.getAttribute('aria-valuenow')).toBe('0');
    act(() => report(0.456));
    expect(progress.getAttribute('aria-valuenow')).toBe('46');
    expect((progress.firstElementChild as HTMLElement).style.width).toBe('46%');

    await act(async () => fail(new Error('bad signature')));
    expect(screen.getByRole('button', { name: 'Update now' })).toBeTruthy();
    expect(screen.queryByRole('progressbar')).toBeNull();
    expect(sent('app_restart')).toHaveLength(0);
  });

  it.each([
    { dirty: 0, asks: false },
    { dirty: 1, asks: true },
  ])('after installing with $dirty unsaved, asks first: $asks', async ({ dirty, asks }) => {
    documentState.dirtyCount = dirty;
    renderBar();
    await advance(2_000);
    fireEvent.click(screen.getByRole('button', { name: 'Update now' }));
    await advance(0);

    expect(bar()).toBeNull();
    const question = screen.queryByRole('dialog', { name: 'Unsaved changes' });
    expect(question !== null).toBe(asks);
    expect(sent('app_restart')).toHaveLength(asks ? 0 : 1);
    if (question) {
      expect(question.textContent).toContain(quitQuestion(1));
      fireEvent.click(within(question).getByRole('button', { name: 'Quit anyway' }));
      expect(sent('app_restart')).toHaveLength(1);
    }
  });
});
