import { beforeEach, describe, expect, it, vi } from 'vitest';
import { destroyWindow, pickPdfPath, saveBlobHandleAs, type BlobHandle } from '../../bridge';
import { openDocumentRenderer } from '../rendering';
import {
  DocumentStore,
  firstPdfPath,
  proposedSaveName,
  TAB_LIMIT_MESSAGE,
  type DocumentRecord,
} from './documentStore';
import { installFakeHost, type FakeHost } from './fakeHost';
import type { RecentFile } from './recents';

vi.mock('../../bridge', (original) =>
  import('./fakeHostModules').then((m) => m.bridgeModule(original)),
);
vi.mock('../rendering', (original) =>
  import('./fakeHostModules').then((m) => m.renderingModule(original)),
);

let host: FakeHost;
let store: DocumentStore;

beforeEach(() => {
  host = installFakeHost();
  store = new DocumentStore();
  vi.spyOn(console, 'error').mockImplementation(() => {});
  vi.spyOn(console, 'warn').mockImplementation(() => {});
});

const state = () => store.getState();
const active = (): DocumentRecord => {
  const record = state().records.find((r) => r.id === state().activeId);
  if (!record) throw new Error('no active document');
  return record;
};
const names = () => state().records.map((r) => r.name);
const recents = () => host.settings.recents as RecentFile[] | undefined;

async function openNamed(...paths: string[]) {
  for (const path of paths) {
    host.files.set(path, 'pdf');
    await store.openPath(path);
  }
}

describe('opening', () => {
  it('opens a path as a new, clean, active tab at 1600 px and records it', async () => {
    vi.spyOn(Date, 'now').mockReturnValue(1_700_000_000_000);
    host.files.set('/docs/Report.pdf', 'pdf');
    await store.openPath('/docs/Report.pdf');

    const doc = active();
    expect(doc).toMatchObject({
      name: 'Report.pdf',
      rev: 1,
      past: [],
      future: [],
      dirty: false,
      encrypted: false,
      isXfa: false,
    });
    expect(doc.id).toMatch(/^t\d+$/);
    expect(doc.password).toBeUndefined();
    expect(openDocumentRenderer).toHaveBeenCalledWith(doc.bytes, 1600, undefined);
    expect(doc.renderer).toBe(host.rendererFor(doc.bytes));
    expect(recents()).toEqual([
      {
        path: '/docs/Report.pdf',
        name: 'Report.pdf',
        size: doc.bytes.size,
        openedAt: 1_700_000_000_000,
      },
    ]);
  });

  it('gives every tab a new id and every load a new revision from one counter', async () => {
    await openNamed('/a.pdf', '/b.pdf');
    const [a, b] = state().records;
    expect(a?.id).not.toBe(b?.id);
    expect([a?.rev, b?.rev]).toEqual([1, 2]);
    await store.replace(host.blob());
    expect(active().rev).toBe(3);
  });

  it('opens bytes in memory without a recent-files entry', async () => {
    await store.openFile(new Uint8Array([37, 80, 68, 70]), 'result.pdf');
    expect(names()).toEqual(['result.pdf']);
    expect(active().dirty).toBe(false);
    expect(recents()).toBeUndefined();
  });

  it('flags a document whose bytes carry the XFA marker', async () => {
    host.files.set('/form.pdf', 'xfa');
    await store.openPath('/form.pdf');
    expect(active().isXfa).toBe(true);
  });

  it('refuses a 13th tab with the limit sentence and changes nothing else', async () => {
    await openNamed(...Array.from({ length: 12 }, (_, i) => `/doc${i}.pdf`));
    const before = state().records;
    await openNamed('/one-more.pdf');

    expect(state().records).toBe(before);
    expect(state().error).toBe(TAB_LIMIT_MESSAGE);
    expect(state().error).toBe('You can have up to 12 documents open. Close one first.');
    expect(host.released).toHaveLength(1);
    // The file was read, so it is a recent file all the same.
    expect(recents()?.[0]?.path).toBe('/one-more.pdf');
  });

  it('counts opens still under way against the limit', async () => {
    const paths = Array.from({ length: 13 }, (_, i) => `/doc${i}.pdf`);
    for (const path of paths) host.files.set(path, 'pdf');
    const resume = host.pauseRenderers();
    const opening = paths.map((path) => store.openPath(path));
    await resume();
    await Promise.all(opening);

    expect(state().records).toHaveLength(12);
    expect(state().error).toBe(TAB_LIMIT_MESSAGE);
  });

  it('says a damaged file could not be opened, until the next open starts', async () => {
    host.files.set('/broken.pdf', 'broken');
    await store.openPath('/broken.pdf');
    expect(state().records).toEqual([]);
    expect(state().error).toBe('Could not open this PDF.');
    expect(host.released).toHaveLength(1);

    await openNamed('/fine.pdf');
    expect(state().error).toBeNull();
  });

  it('opens nothing and says nothing for a file that cannot be read', async () => {
    host.settings.recents = [{ path: '/gone.pdf', name: 'gone.pdf', size: 5, openedAt: 1 }];
    await store.openPath('/gone.pdf');
    expect(state().records).toEqual([]);
    expect(state().error).toBeNull();
    expect(recents()).toEqual([{ path: '/gone.pdf', name: 'gone.pdf', size: 5, openedAt: 1 }]);
  });

  it('opens the same path twice as two tabs with one recent entry', async () => {
    await openNamed('/x.pdf', '/y.pdf', '/x.pdf');
    expect(names()).toEqual(['x.pdf', 'y.pdf', 'x.pdf']);
    expect(recents()?.map((r) => r.path)).toEqual(['/x.pdf', '/y.pdf']);
  });

  it('opens the first PDF of a drop, in any letter case, and ignores the rest', async () => {
    host.files.set('/notes.txt', 'pdf');
    host.files.set('/scan.PDF', 'pdf');
    host.files.set('/second.pdf', 'pdf');
    await expect(store.openDroppedPaths(['/notes.txt', '/scan.PDF', '/second.pdf'])).resolves.toBe(
      '/scan.PDF',
    );
    expect(names()).toEqual(['scan.PDF']);
    await expect(store.openDroppedPaths(['/notes.txt'])).resolves.toBeNull();
    expect(names()).toEqual(['scan.PDF']);
  });

  it('opens the path chosen in the open dialog', async () => {
    host.files.set('/picked.pdf', 'pdf');
    vi.mocked(pickPdfPath).mockResolvedValueOnce('/picked.pdf').mockResolvedValueOnce(null);
    await expect(store.showOpenDialog()).resolves.toBe('/picked.pdf');
    await expect(store.showOpenDialog()).resolves.toBeNull();
    expect(names()).toEqual(['picked.pdf']);
  });
});

describe('password-protected files', () => {
  beforeEach(() => host.files.set('/locked.pdf', 'locked:secret'));

  it('asks, says when the password was wrong, and opens with the right one', async () => {
    await store.openPath('/locked.pdf');
    expect(state().records).toEqual([]);
    const first = state().passwordRequest;
    expect(first).toMatchObject({ name: 'locked.pdf', wrong: false });
    expect(recents()?.[0]?.path).toBe('/locked.pdf');

    await store.submitPassword('guess');
    expect(state().passwordRequest).toMatchObject({ key: first?.key, wrong: true });

    await store.submitPassword('secret');
    expect(state().passwordRequest).toBeNull();
    expect(active()).toMatchObject({ name: 'locked.pdf', encrypted: true, password: 'secret' });
    expect(openDocumentRenderer).toHaveBeenLastCalledWith(active().bytes, 1600, 'secret');
    expect(host.released).toEqual([]);
  });

  it('opens nothing when cancelled and frees the waiting bytes', async () => {
    await store.openPath('/locked.pdf');
    const bytes = state().passwordRequest?.bytes as BlobHandle;
    store.cancelPassword();
    expect(state().passwordRequest).toBeNull();
    expect(state().records).toEqual([]);
    expect(host.isReleased(bytes)).toBe(true);
  });

  it('drops the answer of an attempt whose request was cancelled meanwhile', async () => {
    await store.openPath('/locked.pdf');
    const resume = host.pauseRenderers();
    const attempt = store.submitPassword('secret');
    store.cancelPassword();
    await resume();
    await attempt;
    expect(state().records).toEqual([]);
    expect(host.renderers.every((r) => r.destroy.mock.calls.length === 1)).toBe(true);
    expect(host.released).toHaveLength(1);
  });
});

describe('revisions', () => {
  beforeEach(() => openNamed('/doc.pdf'));

  it('keeps the last 12 versions: the 13th replace drops the oldest and frees it', async () => {
    const opened = active().bytes;
    const firstRenderer = active().renderer;
    const versions = [opened];
    for (let i = 0; i < 13; i++) {
      const next = host.blob();
      await store.replace(next);
      versions.push(next);
    }
    const doc = active();
    expect(doc.bytes).toBe(versions[13]);
    expect(doc.past).toEqual(versions.slice(1, 13));
    expect(doc.dirty).toBe(true);
    expect(host.released).toEqual([opened.id]);
    expect(firstRenderer.destroy).toHaveBeenCalledOnce();
    // One live renderer: the current revision's.
    expect(host.renderers.filter((r) => r.destroy.mock.calls.length === 0)).toEqual([doc.renderer]);
  });

  it('undoes and redoes, marking the document unsaved even back at the opened bytes', async () => {
    const opened = active().bytes;
    const edited = host.blob();
    await store.replace(edited);
    const revBefore = active().rev;

    await store.undo();
    expect(active()).toMatchObject({ bytes: opened, past: [], future: [edited], dirty: true });
    expect(active().rev).toBeGreaterThan(revBefore);

    await store.redo();
    expect(active()).toMatchObject({ bytes: edited, past: [opened], future: [], dirty: true });
  });

  it('empties the redo history on a new replace and frees what it held', async () => {
    const [v1, v2] = [host.blob(), host.blob()];
    await store.replace(v1);
    await store.replace(v2);
    await store.undo();
    await store.undo();
    expect(active().future).toEqual([v2, v1]);

    await store.replace(host.blob());
    expect(active().future).toEqual([]);
    expect(host.released.sort()).toEqual([v1.id, v2.id].sort());
  });

  it('does nothing with an empty history', async () => {
    const before = active();
    await store.undo();
    await store.redo();
    expect(active()).toBe(before);
  });

  it('keeps the previous revision and frees the new bytes when they cannot be opened', async () => {
    const before = active();
    const bad = host.blob('broken');
    await store.replace(bad);
    expect(active()).toBe(before);
    expect(state().error).toBe('Could not update this PDF.');
    expect(host.isReleased(bad)).toBe(true);
  });

  it('installs a replace into the tab it was made for, even after a tab switch', async () => {
    await openNamed('/other.pdf');
    const [doc, other] = state().records as [DocumentRecord, DocumentRecord];
    store.switchTab(doc.id);

    const resume = host.pauseRenderers();
    const next = host.blob();
    const replacing = store.replace(next);
    store.switchTab(other.id);
    await resume();
    await replacing;

    const [docAfter, otherAfter] = state().records;
    expect(docAfter).toMatchObject({ id: doc.id, bytes: next, past: [doc.bytes], dirty: true });
    expect(otherAfter).toBe(other);
    expect(state().activeId).toBe(other.id);
  });

  it('installs work that ran in the background into the tab it was started on', async () => {
    await openNamed('/other.pdf');
    const [doc, other] = state().records as [DocumentRecord, DocumentRecord];
    expect(state().activeId).toBe(other.id);

    const next = host.blob();
    await store.replace(next, doc.id);

    const [docAfter, otherAfter] = state().records;
    expect(docAfter).toMatchObject({ id: doc.id, bytes: next, past: [doc.bytes], dirty: true });
    expect(otherAfter).toBe(other);
  });

  it('discards a revision whose tab closed before it was ready', async () => {
    const doc = active();
    const resume = host.pauseRenderers();
    const next = host.blob();
    const replacing = store.replace(next);
    store.closeTab(doc.id);
    await resume();
    await replacing;
    expect(state().records).toEqual([]);
    expect(host.isReleased(next)).toBe(true);
    expect(host.rendererFor(next)?.destroy).toHaveBeenCalledOnce();
  });
});

describe('closing', () => {
  const ids = () => state().records.map((r) => r.id);

  beforeEach(() => openNamed('/A.pdf', '/B.pdf', '/C.pdf'));

  it('makes the last tab active when the active one closes', () => {
    const [a, b, c] = ids() as [string, string, string];
    store.switchTab(b);
    store.closeTab(b);
    expect(state().activeId).toBe(c);
    expect(ids()).toEqual([a, c]);
  });

  it('keeps the active tab when another closes', () => {
    const [a, b] = ids() as [string, string];
    store.switchTab(b);
    store.closeTab(a);
    expect(state().activeId).toBe(b);
  });

  it('goes home when the last tab closes, destroying renderers and freeing every version', async () => {
    await store.replace(host.blob());
    const [a, b, c] = state().records as [DocumentRecord, DocumentRecord, DocumentRecord];
    store.closeTab(a.id);
    store.closeTab(b.id);
    expect(state().activeId).toBe(c.id);

    store.closeTab(c.id);
    store.confirmClose();
    expect(state().records).toEqual([]);
    expect(state().activeId).toBeNull();
    expect(state().confirmCloseId).toBeNull();
    expect(host.renderers.every((r) => r.destroy.mock.calls.length === 1)).toBe(true);
    for (const handle of [a.bytes, b.bytes, c.bytes, ...c.past]) {
      expect(host.isReleased(handle)).toBe(true);
    }
  });

  it('activates an unsaved tab and asks before closing it', async () => {
    const [a, b] = ids() as [string, string];
    store.switchTab(a);
    await store.replace(host.blob());
    store.switchTab(b);

    store.closeTab(a);
    expect(state().activeId).toBe(a);
    expect(state().confirmCloseId).toBe(a);
    expect(ids()).toContain(a);

    store.cancelClose();
    expect(state().confirmCloseId).toBeNull();
    expect(ids()).toContain(a);

    store.closeTab(a);
    store.confirmClose();
    expect(ids()).not.toContain(a);
  });
});

describe('saving', () => {
  it.each([
    ['Report.PDF', 'Report.pdf'],
    ['report.pdf', 'report.pdf'],
    ['scan', 'scan.pdf'],
    ['a.pdf.pdf', 'a.pdf.pdf'],
    ['notes.txt', 'notes.txt.pdf'],
  ])('proposes %s as %s', (name, proposed) => {
    expect(proposedSaveName(name)).toBe(proposed);
  });

  it('writes the bytes where chosen and marks the document saved', async () => {
    await openNamed('/in/Report.PDF');
    await store.replace(host.blob());
    const doc = active();
    const recentsBefore = recents();

    await expect(store.save()).resolves.toBe('/saved/file.pdf');
    expect(saveBlobHandleAs).toHaveBeenCalledWith(doc.bytes, 'Report.pdf');
    expect(active()).toMatchObject({ name: 'Report.PDF', dirty: false });
    expect(recents()).toEqual(recentsBefore);
  });

  it('keeps the document unsaved when the dialog is cancelled', async () => {
    await openNamed('/doc.pdf');
    await store.replace(host.blob());
    vi.mocked(saveBlobHandleAs).mockResolvedValueOnce(null);
    await expect(store.save()).resolves.toBeNull();
    expect(active().dirty).toBe(true);
    expect(state().saveFailure).toBeNull();
  });

  it('keeps the document unsaved and keeps the sentence when the write fails', async () => {
    await openNamed('/doc.pdf');
    await store.replace(host.blob());
    vi.mocked(saveBlobHandleAs).mockRejectedValueOnce(new Error('Could not save the file.'));
    await expect(store.save()).resolves.toBeNull();
    expect(active().dirty).toBe(true);
    expect(state().saveFailure).toEqual({ id: active().id, message: 'Could not save the file.' });

    await store.save();
    expect(state().saveFailure).toBeNull();
  });

  it('leaves a document unsaved when other bytes were installed during the save', async () => {
    await openNamed('/doc.pdf');
    let choose!: (path: string) => void;
    vi.mocked(saveBlobHandleAs).mockReturnValueOnce(new Promise((resolve) => (choose = resolve)));
    const saving = store.save();
    await store.replace(host.blob());
    choose('/out.pdf');
    await saving;
    expect(active().dirty).toBe(true);
  });

  it('has nothing to save on the home screen', async () => {
    await expect(store.save()).resolves.toBeNull();
    expect(saveBlobHandleAs).not.toHaveBeenCalled();
  });
});

describe('quit guard', () => {
  const request = () => {
    const event = { preventDefault: vi.fn() };
    store.guardClose(event);
    return event;
  };

  it('lets the window close when nothing is unsaved', async () => {
    await openNamed('/clean.pdf');
    expect(request().preventDefault).not.toHaveBeenCalled();
    expect(state().quitPromptOpen).toBe(false);
  });

  it('refuses the close and asks while documents are unsaved', async () => {
    await openNamed('/a.pdf', '/b.pdf');
    await store.replace(host.blob());
    expect(request().preventDefault).toHaveBeenCalledOnce();
    expect(state().quitPromptOpen).toBe(true);
    expect(store.dirtyCount()).toBe(1);

    store.keepWorking();
    expect(state().quitPromptOpen).toBe(false);
    store.quitAnyway();
    expect(destroyWindow).toHaveBeenCalledOnce();
  });
});

describe('recent files through the store', () => {
  it('lists the first 12, stars and clears', async () => {
    host.settings.recents = Array.from({ length: 14 }, (_, i) => ({
      path: `/f${i}.pdf`,
      name: `f${i}.pdf`,
      size: i,
      openedAt: i,
      starred: i === 13,
    }));
    store.activate();
    await vi.waitFor(() => expect(state().recents).toHaveLength(12));

    const whole = await store.toggleStar('/f0.pdf');
    expect(whole).toHaveLength(14);
    expect(whole[0]?.starred).toBe(true);
    expect(state().recents[0]?.starred).toBe(true);

    await expect(store.clearRecents()).resolves.toEqual([whole[0], whole[13]]);
    expect(state().recents.map((r) => r.path)).toEqual(['/f0.pdf', '/f13.pdf']);
  });
});

describe('teardown', () => {
  it('destroys every renderer and frees every version', async () => {
    await openNamed('/a.pdf', '/b.pdf');
    await store.replace(host.blob());
    store.dispose();
    expect(state().records).toEqual([]);
    expect(host.renderers.every((r) => r.destroy.mock.calls.length === 1)).toBe(true);
    expect(host.released).toHaveLength(3);
  });
});

describe('firstPdfPath', () => {
  it.each([
    [['/a.txt', '/b.PDF', '/c.pdf'], '/b.PDF'],
    [['/a.pdf', '/b.pdf'], '/a.pdf'],
    [['/a.pdf.txt'], undefined],
    [[], undefined],
  ])('%j → %s', (paths, expected) => {
    expect(firstPdfPath(paths)).toBe(expected);
  });
});
