import { describe, expect, it } from 'vitest';
import { licenseSections } from './licenses';

describe('licenseSections', () => {
  it.each([
    { text: '', size: 10, sections: [] },
    { text: 'short', size: 10, sections: ['short'] },
    // Cut at the first blank line at or after `size` characters.
    { text: 'aaaa\n\nbbbb\n\ncccc', size: 4, sections: ['aaaa\n\n', 'bbbb\n\n', 'cccc'] },
    { text: 'aa\n\nbb\n\ncc\n\ndd', size: 6, sections: ['aa\n\nbb\n\n', 'cc\n\ndd'] },
    // One paragraph longer than a section stays whole.
    { text: 'a'.repeat(30) + '\n\nb', size: 10, sections: ['a'.repeat(30) + '\n\n', 'b'] },
  ])('cuts $text at about $size characters', ({ text, size, sections }) => {
    expect(licenseSections(text, size)).toEqual(sections);
    expect(licenseSections(text, size).join('')).toBe(text);
  });
});
