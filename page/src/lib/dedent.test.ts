import { describe, expect, it } from 'vitest';
import { dedent } from './dedent';

describe('dedent', () => {
  it('drops the opening line break, the common indentation and the closing line', () => {
    const text = dedent`
      SELECT a
        FROM t

      WHERE b = 1;
    `;
    expect(text).toBe('SELECT a\n  FROM t\n\nWHERE b = 1;');
  });

  it('empties lines of blanks and keeps a first line written on the backtick line', () => {
    const raw = (text: string) => Object.assign([text], { raw: [text] }) as TemplateStringsArray;
    expect(dedent(raw('\n    a\n      \n      b\n  '))).toBe('a\n\n  b');
    expect(dedent`one
      two`).toBe('one\n      two');
    expect(dedent`    x
    y`).toBe('x\ny');
  });

  it('keeps backslashes as typed', () => {
    expect(dedent`
      '[0-9]+\\.[0-9]+' \n
    `).toBe("'[0-9]+\\\\.[0-9]+' \\n");
  });
});
