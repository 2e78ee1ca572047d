import { describe, expect, it } from 'vitest';
import { citePages, keywordsOf } from './ask';

describe('keywordsOf', () => {
  it.each([
    ['three-letter words never count', 'the cat sat', []],
    ['stop words never count', 'This would have been about those', []],
    ['each keyword once, lowercased', 'Invoice INVOICE invoice total', ['invoice', 'total']],
    ['digits count as letters', 'order 2024 x12y', ['order', '2024', 'x12y']],
    ['accented letters split a word', 'café résumé naïveté', []],
    ['punctuation splits a word', 'well-known e-mail', ['well', 'known', 'mail']],
  ])('%s', (_case, text, expected) => {
    expect(keywordsOf(text)).toEqual(expected);
  });
});

describe('citePages', () => {
  const page = (...words: string[]) => words.join(' ');

  it.each([
    ['no keyword', 'It is so.', [page('anything')], []],
    ['no page text', 'battery charger warranty', [], []],
    ['keywords on no page', 'battery charger', [page('nothing here'), page('or here')], []],
    ['a best score of 1', 'battery charger', [page('battery'), page('charger')], []],
    ['a substring match', 'page layout', [page('pages and layouts')], [0]],
    [
      'a best score of 7 sets the threshold at 4',
      'alpha bravo charlie delta echoes foxtrot golfs',
      [
        page('alpha bravo charlie delta echoes foxtrot golfs'),
        page('alpha bravo charlie'),
        page('alpha bravo charlie delta'),
      ],
      [0, 2],
    ],
    [
      'a best score of 3 sets the threshold at 2',
      'alpha bravo charlie',
      [page('alpha'), page('alpha bravo'), page('alpha bravo charlie')],
      [1, 2],
    ],
    [
      'five equal pages give the first three',
      'alpha bravo',
      Array.from({ length: 5 }, () => page('alpha bravo')),
      [0, 1, 2],
    ],
    [
      'higher scores win over page order, then come back in page order',
      'alpha bravo charlie delta',
      [
        page('alpha bravo'),
        page('alpha bravo charlie delta'),
        page('alpha bravo charlie'),
        page('alpha bravo charlie delta'),
      ],
      [1, 2, 3],
    ],
  ])('%s', (_case, text, pages, expected) => {
    expect(citePages(text, pages)).toEqual(expected);
  });
});
