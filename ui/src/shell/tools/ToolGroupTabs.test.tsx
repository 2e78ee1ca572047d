import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { RailGroup } from './lists';
import { ToolGroupTabs } from './ToolGroupTabs';

afterEach(cleanup);

function renderTabs(group: RailGroup) {
  const onSelect = vi.fn<(group: RailGroup) => void>();
  render(<ToolGroupTabs group={group} onSelect={onSelect} />);
  return onSelect;
}

describe('ToolGroupTabs', () => {
  it('offers the six groups as tabs of "Tools", the current one selected', () => {
    renderTabs('Convert');
    const tabs = screen.getAllByRole('tab');
    expect(screen.getByRole('tablist', { name: 'Tools' })).toBeTruthy();
    expect(tabs.map((tab) => tab.textContent)).toEqual([
      'All tools',
      'Read',
      'Edit & sign',
      'Convert',
      'Organize',
      'Secure',
    ]);
    expect(screen.getByRole('tab', { selected: true }).textContent).toBe('Convert');
    expect(tabs.map((tab) => tab.tabIndex)).toEqual([-1, -1, -1, 0, -1, -1]);
  });

  it('chooses a tab by click', () => {
    const onSelect = renderTabs('All tools');
    fireEvent.click(screen.getByRole('tab', { name: 'Secure' }));
    expect(onSelect).toHaveBeenCalledWith('Secure');
  });

  it.each<[RailGroup, string, RailGroup]>([
    ['Read', 'ArrowRight', 'Edit & sign'],
    ['Secure', 'ArrowRight', 'All tools'],
    ['All tools', 'ArrowLeft', 'Secure'],
    ['Convert', 'Home', 'All tools'],
    ['Read', 'End', 'Secure'],
  ])('from %s, %s chooses %s and focuses it', (group, key, expected) => {
    const onSelect = renderTabs(group);
    fireEvent.keyDown(screen.getByRole('tab', { selected: true }), { key });
    expect(onSelect).toHaveBeenCalledWith(expected);
    expect(document.activeElement?.textContent).toBe(expected);
  });
});
