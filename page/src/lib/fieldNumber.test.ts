import { describe, expect, it } from 'vitest';
import { fieldNumber } from './fieldNumber';

describe('fieldNumber', () => {
  it.each([
    ['500', 500],
    [' 750 ', 750],
    ['12', 200],
    ['99999', 10000],
    ['300.6', 301],
    ['', 1234],
    ['abc', 1234],
    ['1e3', 1000],
    ['Infinity', 1234],
  ])('%j gives %i', (text, n) => {
    expect(fieldNumber(text, 200, 10000, 1234)).toBe(n);
  });
});
