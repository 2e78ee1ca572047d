import { describe, expect, it } from 'vitest';
import { decodedBytes, ImageBudget, type BudgetedImage } from './imageBudget';

function image(name: string, bytes: number, evicted: string[], holders = 0) {
  const entry: BudgetedImage & { holders: number } = {
    bytes,
    holders,
    evict: () => evicted.push(name),
  };
  return entry;
}

describe('ImageBudget', () => {
  it('counts four bytes a decoded pixel', () => {
    expect(decodedBytes(1600, 2070.6)).toBe(1600 * 2071 * 4);
  });

  it('lets go of the images no view holds, least recently let go first, once over the limit', () => {
    const evicted: string[] = [];
    const budget = new ImageBudget(300);
    const a = image('a', 100, evicted);
    const b = image('b', 100, evicted);
    const held = image('held', 100, evicted, 1);
    const c = image('c', 100, evicted);
    budget.add(a);
    budget.add(b);
    budget.add(held);
    // a was let go again after b: b is now the oldest.
    budget.released(a);
    expect(evicted).toEqual([]);
    budget.add(c);
    expect(evicted).toEqual(['b']);
    expect(budget.usedBytes).toBe(300);
  });

  it('never lets go of a held image, even far over the limit', () => {
    const evicted: string[] = [];
    const budget = new ImageBudget(100);
    const first = image('first', 80, evicted, 1);
    const second = image('second', 80, evicted, 1);
    budget.add(first);
    budget.add(second);
    expect(evicted).toEqual([]);
    second.holders = 0;
    budget.released(second);
    expect(evicted).toEqual(['second']);
    expect(budget.usedBytes).toBe(80);
  });

  it('forgets a removed image without evicting it', () => {
    const evicted: string[] = [];
    const budget = new ImageBudget(100);
    const gone = image('gone', 90, evicted);
    budget.add(gone);
    budget.remove(gone);
    budget.add(image('next', 90, evicted));
    expect(evicted).toEqual([]);
    expect(budget.usedBytes).toBe(90);
  });
});
