import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { recordToolUse } from './recents';
import { installFakeHost, type FakeHost } from './testHost';
import { ToolSuggestions } from './ToolSuggestions';

let host: FakeHost;

beforeEach(() => {
  host = installFakeHost();
});

afterEach(cleanup);

async function renderSuggestions() {
  const onPick = vi.fn<(toolId: string) => void>();
  render(<ToolSuggestions onPick={onPick} />);
  await act(async () => {});
  return onPick;
}

const suggested = () =>
  screen
    .getAllByRole('button')
    .map((button) => button.getAttribute('aria-labelledby') ?? '')
    .map((id) => document.getElementById(id)?.textContent);

describe('ToolSuggestions', () => {
  it.each([
    [undefined, ['Merge PDF', 'Fill & sign']],
    [['sign-pdf'], ['Fill & sign', 'Merge PDF']],
    [
      ['retired-tool', 'ocr-pdf', 'edit-text', 'crop-pdf'],
      ['OCR PDF', 'Edit PDF'],
    ],
  ])('with recent tools %j suggests %j', async (toolRecents, expected) => {
    host.settings = toolRecents ? { toolRecents } : {};
    await renderSuggestions();
    expect(suggested()).toEqual(expected);
  });

  it('starts a suggested tool and follows the uses recorded later', async () => {
    host.settings = { toolRecents: ['sign-pdf'] };
    const onPick = await renderSuggestions();

    const sign = screen.getByRole('button', { name: 'Fill & sign' });
    expect(within(sign).getByText('Use now')).toBeTruthy();
    expect(within(sign).getByText('Draw or type a signature onto a PDF.')).toBeTruthy();
    fireEvent.click(sign);
    expect(onPick).toHaveBeenCalledWith('sign-pdf');

    await act(async () => {
      await recordToolUse('compress-pdf');
    });
    expect(suggested()).toEqual(['Compress PDF', 'Fill & sign']);
  });
});
