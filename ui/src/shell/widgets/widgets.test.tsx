import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  openFileExternally,
  pickFiles,
  readFileAt,
  revealPath,
  type FilterChoice,
} from '../../bridge';
import { BusyButton, useBusy } from './BusyButton';
import { acceptedPaths, FileDropArea } from './FileDropArea';
import { LabelledField } from './LabelledField';
import { Note } from './Note';
import { ResultCard } from './ResultCard';
import { SegmentedControl } from './SegmentedControl';

vi.mock('../../bridge', async (importOriginal) => ({
  ...(await importOriginal<typeof import('../../bridge')>()),
  pickFiles: vi.fn(),
  readFileAt: vi.fn(),
  openFileExternally: vi.fn(),
  revealPath: vi.fn(),
}));

afterEach(cleanup);

describe('Note', () => {
  it.each([
    [undefined, 'note-info', 'status', 'polite'],
    ['warn', 'note-warn', 'status', 'polite'],
    ['ok', 'note-ok', 'status', 'polite'],
    ['error', 'note-error', 'alert', null],
  ] as const)('kind %s is %s with role %s', (kind, className, role, live) => {
    render(<Note kind={kind}>Message</Note>);
    const note = screen.getByRole(role);
    expect(note.textContent).toBe('Message');
    expect(note.className).toContain(className);
    expect(note.getAttribute('aria-live')).toBe(live);
  });
});

describe('BusyButton and useBusy', () => {
  function Page({ work }: { work: () => Promise<void> }) {
    const [busy, run] = useBusy();
    return (
      <BusyButton busy={busy} onClick={() => void run(work)}>
        Apply
      </BusyButton>
    );
  }

  it('is disabled with a spinner while its operation runs, and runs one at a time', async () => {
    let finish!: () => void;
    const work = vi.fn(() => new Promise<void>((resolve) => (finish = resolve)));
    const { container } = render(<Page work={work} />);
    const button = screen.getByRole('button', { name: 'Apply' }) as HTMLButtonElement;
    expect(container.querySelector('.spinner')).toBeNull();

    fireEvent.click(button);
    expect(button.disabled).toBe(true);
    expect(container.querySelector('.spinner')).not.toBeNull();
    expect(button.textContent).toBe('Apply');
    fireEvent.click(button);
    expect(work).toHaveBeenCalledOnce();

    await act(async () => finish());
    expect(button.disabled).toBe(false);
    expect(container.querySelector('.spinner')).toBeNull();
  });

  it('is disabled when told', () => {
    render(
      <BusyButton busy={false} disabled onClick={() => {}}>
        Apply
      </BusyButton>,
    );
    expect((screen.getByRole('button') as HTMLButtonElement).disabled).toBe(true);
  });

  it('changes no state once the page has gone', async () => {
    const logged = vi.spyOn(console, 'error');
    let finish!: () => void;
    const view = render(<Page work={() => new Promise<void>((resolve) => (finish = resolve))} />);
    fireEvent.click(screen.getByRole('button'));
    view.unmount();
    await act(async () => finish());
    expect(logged).not.toHaveBeenCalled();
  });
});

describe('SegmentedControl', () => {
  it('marks the chosen option and calls back with the value chosen', () => {
    const onChange = vi.fn();
    render(
      <SegmentedControl
        label="Layout"
        options={[
          { value: 'list', label: 'List' },
          { value: 'grid', label: 'Grid' },
        ]}
        value="grid"
        onChange={onChange}
      />,
    );
    expect(screen.getByRole('group', { name: 'Layout' })).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Grid' }).getAttribute('aria-pressed')).toBe('true');
    expect(screen.getByRole('button', { name: 'List' }).getAttribute('aria-pressed')).toBe('false');
    fireEvent.click(screen.getByRole('button', { name: 'List' }));
    expect(onChange).toHaveBeenCalledWith('list');
  });
});

describe('LabelledField', () => {
  it('labels a native control with its caption', () => {
    render(
      <LabelledField label="Font size">
        <input type="number" />
      </LabelledField>,
    );
    expect(screen.getByLabelText('Font size').tagName).toBe('INPUT');
  });

  it('keeps a control’s own id', () => {
    render(
      <LabelledField label="Position">
        <select id="position" />
      </LabelledField>,
    );
    expect(screen.getByLabelText('Position').id).toBe('position');
  });

  it('names a composite control as a group', () => {
    render(
      <LabelledField label="Pages">
        <SegmentedControl
          options={[{ value: 'all', label: 'All' }]}
          value="all"
          onChange={() => {}}
        />
      </LabelledField>,
    );
    expect(screen.getByRole('group', { name: 'Pages' })).toBeTruthy();
  });
});

describe('ResultCard', () => {
  it('names the saved file and opens, reveals or runs again', () => {
    vi.mocked(openFileExternally).mockResolvedValue(undefined);
    vi.mocked(revealPath).mockResolvedValue(undefined);
    const again = vi.fn();
    const { container } = render(<ResultCard path="/home/me/out/Report.docx" onRunAgain={again} />);
    expect(container.textContent).toContain('Done. Report.docx');
    expect(container.textContent).toContain('Saved to your computer');
    fireEvent.click(screen.getByRole('button', { name: 'Open' }));
    fireEvent.click(screen.getByRole('button', { name: 'Show in folder' }));
    fireEvent.click(screen.getByRole('button', { name: 'Run again' }));
    expect(openFileExternally).toHaveBeenCalledWith('/home/me/out/Report.docx');
    expect(revealPath).toHaveBeenCalledWith('/home/me/out/Report.docx');
    expect(again).toHaveBeenCalledOnce();
  });

  it('shows another sub-line when given one', () => {
    render(<ResultCard path="/a.zip" sub="Saved as a zip" onRunAgain={() => {}} />);
    expect(screen.getByText('Saved as a zip')).toBeTruthy();
  });
});

describe('acceptedPaths', () => {
  const dropped = ['/a/notes.txt', '/a/Scan.PDF', '/a/photo.JPG', '/a/b.webp', '/a/c.pdf', '/a/x'];
  it.each([
    ['pdf', false, ['/a/Scan.PDF']],
    ['pdf', true, ['/a/Scan.PDF', '/a/c.pdf']],
    ['image', true, ['/a/photo.JPG', '/a/b.webp']],
    [{ name: 'Word', extensions: ['TXT'] }, true, ['/a/notes.txt']],
    [{ name: 'Any', extensions: [] }, true, dropped],
    [{ name: 'Any', extensions: [] }, false, ['/a/notes.txt']],
  ] as [FilterChoice, boolean, string[]][])(
    '%j (multiple: %s) keeps %j',
    (filter, multiple, kept) => {
      expect(acceptedPaths(dropped, filter, multiple)).toEqual(kept);
    },
  );
});

describe('FileDropArea', () => {
  const file = (name: string) => new File([new Uint8Array([1])], name);
  const drop = (paths: string[]) => act(() => window.__pvHost?.emit('file-drop', { paths }));

  it('shows its label and the hint for one or several files', () => {
    const { rerender } = render(<FileDropArea filter="pdf" onFiles={() => {}} />);
    expect(screen.getByRole('button').textContent).toBe('＋Choose a fileClick or drop a file here');
    rerender(<FileDropArea filter="pdf" multiple label="Add images" onFiles={() => {}} />);
    expect(screen.getByRole('button').textContent).toBe('＋Add imagesClick or drop files here');
  });

  it('opens the native dialog with its filter and hands over what was chosen', async () => {
    const onFiles = vi.fn();
    const chosen = [file('a.png'), file('b.png')];
    vi.mocked(pickFiles).mockResolvedValueOnce(chosen).mockResolvedValueOnce([]);
    render(<FileDropArea filter="image" multiple onFiles={onFiles} />);
    fireEvent.click(screen.getByRole('button'));
    await waitFor(() => expect(onFiles).toHaveBeenCalledWith(chosen));
    expect(pickFiles).toHaveBeenCalledWith('image', true);

    fireEvent.click(screen.getByRole('button'));
    await act(async () => {});
    expect(onFiles).toHaveBeenCalledOnce();
  });

  it('takes the first dropped file of its kind and reads it', async () => {
    const onFiles = vi.fn();
    vi.mocked(readFileAt).mockImplementation(async (path) => file(path.slice(1)));
    render(<FileDropArea filter="pdf" onFiles={onFiles} />);
    drop(['/notes.txt', '/b.pdf', '/c.pdf']);
    await waitFor(() => expect(onFiles).toHaveBeenCalledOnce());
    expect(readFileAt).toHaveBeenCalledExactlyOnceWith('/b.pdf');
    expect(onFiles.mock.calls[0]?.[0].map((f: File) => f.name)).toEqual(['b.pdf']);

    drop(['/notes.txt']);
    await act(async () => {});
    expect(onFiles).toHaveBeenCalledOnce();
  });

  it('hands over nothing when one of the dropped files cannot be read', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const onFiles = vi.fn();
    vi.mocked(readFileAt).mockImplementation(async (path) => {
      if (path === '/gone.png') throw new Error('Could not read the file.');
      return file(path);
    });
    render(<FileDropArea filter="image" multiple onFiles={onFiles} />);
    drop(['/a.png', '/gone.png']);
    await act(async () => {});
    expect(onFiles).not.toHaveBeenCalled();
  });

  it('stops taking drops once it is gone', async () => {
    const onFiles = vi.fn();
    vi.mocked(readFileAt).mockImplementation(async (path) => file(path));
    const view = render(<FileDropArea filter="pdf" onFiles={onFiles} />);
    view.unmount();
    drop(['/a.pdf']);
    await act(async () => {});
    expect(readFileAt).not.toHaveBeenCalled();
  });

  it('lights up while files hover over the window', () => {
    function Area() {
      const [, setFiles] = useState<File[]>([]);
      return <FileDropArea filter="pdf" onFiles={setFiles} />;
    }
    render(<Area />);
    const area = screen.getByRole('button');
    const drag = (type: string, types = ['Files']) => {
      const event = new Event(type, { bubbles: true });
      Object.defineProperty(event, 'dataTransfer', { value: { types } });
      act(() => void window.dispatchEvent(event));
    };
    drag('dragenter', ['text/plain']);
    expect(area.className).not.toContain('drop-area-hover');
    drag('dragenter');
    drag('dragenter');
    expect(area.className).toContain('drop-area-hover');
    drag('dragleave');
    expect(area.className).toContain('drop-area-hover');
    drag('dragleave');
    expect(area.className).not.toContain('drop-area-hover');
    drag('dragenter');
    drag('drop');
    expect(area.className).not.toContain('drop-area-hover');
  });
});
