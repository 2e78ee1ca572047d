import { describe, expect, it } from 'vitest';
import { paragraphsOf } from './paragraphs';

describe('reading mode paragraphs', () => {
  it.each([
    ['a page without text', '', []],
    ['a page of white space only', ' \n\n\t \n', []],
    [
      'lines without an empty line',
      'The quick brown\nfox jumps\nover the dog.\n',
      ['The quick brown fox jumps over the dog.'],
    ],
    [
      'an empty line between two paragraphs',
      'First line\nof one.\n\nSecond one.\n',
      ['First line of one.', 'Second one.'],
    ],
    ['a run of empty lines', 'One.\n\n\n\nTwo.', ['One.', 'Two.']],
    ['Windows line ends', 'One\r\nline.\r\n\r\nTwo.', ['One line.', 'Two.']],
    ['an empty line of spaces only', 'One.\n  \nTwo.', ['One. Two.']],
    ['spaces around a line break', 'end of line  \n  next line', ['end of line next line']],
    ['paragraphs padded with spaces', '  Title  \n\n   Body text.  ', ['Title', 'Body text.']],
  ])('%s', (_, text, paragraphs) => {
    expect(paragraphsOf(text)).toEqual(paragraphs);
  });
});
