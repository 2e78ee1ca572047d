import { describe, expect, it } from 'vitest';
import {
  arrowFrom,
  backspaceInBox,
  isValidEmail,
  isValidPassword,
  pasteCode,
  typeIntoBox,
} from './signInRules';

describe('field checks', () => {
  it.each([
    ['a@b.c', true],
    ['  ann@example.com  ', true],
    ['ann@example', false],
    ['@example.com', false],
    ['ann@.', false],
    ['ann example.com', false],
    ['', false],
  ])('email %j is valid: %s', (text, valid) => {
    expect(isValidEmail(text)).toBe(valid);
  });

  it.each([
    ['abc', false],
    ['abcd', true],
    ['    ', true],
  ])('password %j is long enough: %s', (text, valid) => {
    expect(isValidPassword(text)).toBe(valid);
  });
});

describe('code boxes', () => {
  it.each([
    ['a digit in the first box', '', 0, '4', { code: '4', focus: 1 }],
    ['a digit replacing the rest', '12345', 2, '9', { code: '129', focus: 3 }],
    ['letters are dropped', '12', 2, 'a7b', { code: '127', focus: 3 }],
    ['nothing but letters changes nothing', '12', 2, 'x', { code: '12', focus: 2 }],
    ['an autofilled code fills every box', '', 0, '123456', { code: '123456', focus: 5 }],
    ['too many digits are cut at six', '1234', 4, '5678', { code: '123456', focus: 5 }],
  ])('typing: %s', (_case, code, box, typed, expected) => {
    expect(typeIntoBox(code, box, typed)).toEqual(expected);
  });

  it.each([
    ['a filled box loses its digit', '123', 1, { code: '1', focus: 1 }],
    ['an empty box loses the one before', '123', 3, { code: '12', focus: 2 }],
    ['an empty box after a gap cuts before the previous box', '12', 4, { code: '12', focus: 3 }],
    ['the empty first box stays', '', 0, { code: '', focus: 0 }],
  ])('Backspace: %s', (_case, code, box, expected) => {
    expect(backspaceInBox(code, box)).toEqual(expected);
  });

  it.each([
    ['12 34 56', { code: '123456', focus: 5 }],
    ['Your code: 987-654-321', { code: '987654', focus: 5 }],
    ['42', { code: '42', focus: 2 }],
    ['none', { code: '', focus: 0 }],
  ])('pasting %j', (text, expected) => {
    expect(pasteCode(text)).toEqual(expected);
  });

  it.each([
    [0, 'ArrowLeft', 0],
    [3, 'ArrowLeft', 2],
    [3, 'ArrowRight', 4],
    [5, 'ArrowRight', 5],
  ] as const)('from box %i %s goes to box %i', (box, key, expected) => {
    expect(arrowFrom(box, key)).toBe(expected);
  });
});
