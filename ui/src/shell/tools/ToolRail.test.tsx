import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { NO_FORM_FIELDS_REASON } from './availability';
import type { ToolId } from '../../tools/descriptor';
import type { RailGroup } from './lists';
import { deferred, freshBlob, installFakeHost, type FakeHost } from './testHost';
import { ToolRail, type ToolRailProps } from './ToolRail';

let host: FakeHost;

beforeEach(() => {
  host = installFakeHost();
});

afterEach(cleanup);

function renderRail(props: Partial<ToolRailProps> = {}) {
  const onPick = vi.fn<(toolId: ToolId) => void>();
  const onToggle = vi.fn<() => void>();
  const all: ToolRailProps = {
    group: 'All tools',
    bytes: null,
    onPick,
    open: true,
    onToggle,
    ...props,
  };
  const view = render(<ToolRail {...all} />);
  const rerender = (next: Partial<ToolRailProps>) => view.rerender(<ToolRail {...all} {...next} />);
  return { onPick, onToggle, rerender };
}

const toolButton = (name: string) => screen.getByRole('button', { name }) as HTMLButtonElement;
const listedNames = () =>
  within(screen.getByRole('complementary'))
    .getAllByRole('listitem')
    .map((item) => item.textContent);

describe('ToolRail', () => {
  it('picks the chosen tool, with its blurb as the tooltip', () => {
    const { onPick } = renderRail();
    const watermark = toolButton('Watermark PDF');
    expect(watermark.title).toBe('Stamp text across every page.');
    fireEvent.click(watermark);
    expect(onPick).toHaveBeenCalledWith('watermark-pdf');
    expect(onPick).toHaveBeenCalledTimes(1);
  });

  it('shows category headings under "All tools" only', () => {
    const { rerender } = renderRail();
    expect(screen.getAllByRole('heading').map((heading) => heading.textContent)).toEqual([
      'Organize',
      'Read',
      'Convert',
      'Optimize',
      'Edit & sign',
      'Secure',
    ]);
    expect(screen.queryByRole('button', { name: 'Images to PDF' })).toBeNull();

    rerender({ group: 'Organize' });
    expect(screen.queryAllByRole('heading')).toEqual([]);
    expect(listedNames()).toEqual([
      'Merge PDF',
      'Split PDF',
      'Organize pages',
      'Rotate PDF',
      'Extract pages',
      'Delete pages',
      'Reverse pages',
      'Compress PDF',
    ]);
  });

  it('highlights the tool whose work is open', () => {
    const { rerender } = renderRail({ group: 'Edit & sign', activeToolId: 'sign-pdf' });
    const current = () =>
      screen
        .getAllByRole('button')
        .filter((button) => button.getAttribute('aria-current') === 'true')
        .map((button) => button.textContent);
    expect(current()).toEqual(['Fill & sign']);
    rerender({ activeToolId: 'edit-pdf' });
    expect(current()).toEqual(['Edit PDF']);
    rerender({ activeToolId: null });
    expect(current()).toEqual([]);
  });

  it('disables the form tools with the reason once a document is known to have no fields', async () => {
    const answer = deferred<unknown>();
    host.countFields = () => answer.promise;
    const { onPick } = renderRail({ group: 'Edit & sign', bytes: freshBlob() });

    // The rail is usable before the count arrives.
    expect(toolButton('Fill form').disabled).toBe(false);
    expect(toolButton('Flatten form').disabled).toBe(false);

    await act(async () => answer.resolve(0));
    for (const name of ['Fill form', 'Flatten form']) {
      const button = toolButton(name);
      expect(button.disabled).toBe(true);
      expect(button.getAttribute('aria-disabled')).toBe('true');
      expect(button.title).toBe(NO_FORM_FIELDS_REASON);
      fireEvent.click(button);
    }
    expect(onPick).not.toHaveBeenCalled();
    expect(toolButton('Fill & sign').disabled).toBe(false);
  });

  it.each([
    ['fields', () => Promise.resolve(3)],
    ['an unreadable document', () => Promise.reject(new Error('[parse] damaged'))],
  ])('keeps the form tools for a document with %s', async (_, answer) => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    host.countFields = answer;
    renderRail({ group: 'Edit & sign', bytes: freshBlob() });
    await act(async () => {});
    expect(host.calls('pdf_form_field_count')).toHaveLength(1);
    expect(toolButton('Fill form').disabled).toBe(false);
    expect(toolButton('Fill form').title).toBe('Complete a PDF form’s interactive fields.');
  });

  it('follows the active bytes and remembers what it counted', async () => {
    const withFields = freshBlob();
    const without = freshBlob();
    host.countFields = (id) => Promise.resolve(id === without.id ? 0 : 2);
    const { rerender } = renderRail({ group: 'Edit & sign', bytes: without });
    await act(async () => {});
    expect(toolButton('Fill form').disabled).toBe(true);

    rerender({ bytes: withFields });
    await act(async () => {});
    expect(toolButton('Fill form').disabled).toBe(false);

    // Back to known bytes: disabled at once, with no new question to the host.
    rerender({ bytes: without });
    expect(toolButton('Fill form').disabled).toBe(true);
    rerender({ bytes: null });
    expect(toolButton('Fill form').disabled).toBe(false);
    expect(host.calls('pdf_form_field_count')).toEqual([{ id: without.id }, { id: withFields.id }]);
  });

  it.each<[boolean, string, RailGroup]>([
    [true, 'Hide tools', 'Read'],
    [false, 'Show tools', 'Read'],
  ])('when open is %s offers "%s"', (open, label, group) => {
    const { onToggle } = renderRail({ open, group });
    const toggle = screen.getByRole('button', { name: label });
    expect(toggle.title).toBe(label);
    expect(screen.queryByRole('button', { name: 'Read aloud' }) !== null).toBe(open);
    fireEvent.click(toggle);
    expect(onToggle).toHaveBeenCalledTimes(1);
  });
});
