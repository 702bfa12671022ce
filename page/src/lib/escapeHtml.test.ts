import { describe, expect, it } from 'vitest';
import { escapeHtml } from './escapeHtml';

describe('escapeHtml', () => {
  it.each([
    ['a&b', 'a&amp;b'],
    ['<img src=x onerror="alert(1)">', '&lt;img src=x onerror=&quot;alert(1)&quot;&gt;'],
    ['&lt;', '&amp;lt;'],
    ["it's\n  fine", "it's\n  fine"],
  ])('%s', (input, output) => {
    expect(escapeHtml(input)).toBe(output);
  });

  it('turns any value into text first', () => {
    expect(escapeHtml(42)).toBe('42');
    expect(escapeHtml(null)).toBe('null');
  });
});
