import { describe, expect, it } from 'vitest';
import { highlightSql } from './highlightSql';
import { splitAtLines, splitSqlForHighlight } from './outputChunks';

describe('splitAtLines', () => {
  it.each([
    ['', 4, ['']],
    ['abc', 4, ['abc']],
    ['ab\ncd\nef\ngh', 6, ['ab\ncd\n', 'ef\ngh']],
    ['abcdefghij', 4, ['abcd', 'efgh', 'ij']],
    ['a\ud83d\ude00bc', 2, ['a\ud83d\ude00', 'bc']],
  ])('%j by %i', (text, target, pieces) => {
    expect(splitAtLines(text, target)).toEqual(pieces);
  });

  it('gives the text back whole, in pieces no longer than the target plus one', () => {
    const text = Array.from({ length: 3000 }, (_, i) => 'x'.repeat(i % 97) + (i % 5 ? '\n' : '😀')).join('');
    const pieces = splitAtLines(text, 500);
    expect(pieces.join('')).toBe(text);
    for (const p of pieces) expect(p.length).toBeLessThanOrEqual(501);
  });
});

describe('splitSqlForHighlight', () => {
  it('cuts only after a comma or semicolon outside literals', () => {
    expect(splitSqlForHighlight("SELECT 'a,b', c, d; e", 1)).toEqual(["SELECT 'a,b',", ' c,', ' d;', ' e']);
    expect(splitSqlForHighlight("x, 'open, y, z", 1)).toEqual(['x,', " 'open, y, z"]);
  });

  it('highlights piece by piece exactly as the whole', () => {
    const words = ['SELECT', 'GROUP\n BY', 'ORDER  BY', 'a1', '3.14', "'it''s, x'", "'", ',', ';', ' ', '\n', 'NULL', '<b>', 'x_2'];
    let seed = 1;
    const next = () => (seed = (seed * 48271) % 2147483647) / 2147483647;
    for (let round = 0; round < 200; round += 1) {
      const text = Array.from({ length: 60 }, () => words[Math.floor(next() * words.length)]).join('');
      const pieces = splitSqlForHighlight(text, 1 + Math.floor(next() * 20));
      expect(pieces.join('')).toBe(text);
      expect(pieces.map(highlightSql).join('')).toBe(highlightSql(text));
    }
  });
});
