import { describe, expect, it } from 'vitest';
import { highlightSql, SQL_KEYWORDS } from './highlightSql';

const kw = (t: string) => `<span class="tok-kw">${t}</span>`;
const str = (t: string) => `<span class="tok-str">${t}</span>`;
const num = (t: string) => `<span class="tok-num">${t}</span>`;
const nul = '<span class="tok-null">NULL</span>';

describe('highlightSql', () => {
  it.each([
    ['select 1 from t', `select ${num('1')} from t`],
    [
      "SELECT * FROM t WHERE a = 'x AND y'",
      `${kw('SELECT')} * ${kw('FROM')} t ${kw('WHERE')} a = ${str("'x AND y'")}`,
    ],
    ["WHERE name = 'O''Neil'", `${kw('WHERE')} name = ${str("'O'")}${str("'Neil'")}`],
    ['a < b', 'a &lt; b'],
    ['IS NULL', `${kw('IS')} ${nul}`],
    ['GROUP   BY x', `${kw('GROUP   BY')} x`],
    ['INSERT\n\tINTO t', `${kw('INSERT\n\tINTO')} t`],
    ['ORDER BYX', `${kw('ORDER')} BYX`],
    ['Select From', 'Select From'],
    ['SELECTED _SELECT SELECT_1', 'SELECTED _SELECT SELECT_1'],
    ['CONCAT_WS(CONCAT)', `${kw('CONCAT_WS')}(${kw('CONCAT')})`],
    ['JSON_ARRAYAGG JSON_ARRAY', `${kw('JSON_ARRAYAGG')} ${kw('JSON_ARRAY')}`],
    ['t1 3.14 -1 1.2.3 12a', `t1 ${num('3.14')} -${num('1')} ${num('1.2')}.${num('3')} 12a`],
    ['x.5 NULL.5', `x.${num('5')} ${nul}.${num('5')}`],
    ['"SELECT" `FROM` -- AND 1', `&quot;${kw('SELECT')}&quot; \`${kw('FROM')}\` -- ${kw('AND')} ${num('1')}`],
    ["it's SELECT", "it's " + kw('SELECT')],
    ["'a\nb' 'c", `${str("'a\nb'")} 'c`],
    ["'<b>' & SELECT", `${str("'&lt;b&gt;'")} &amp; ${kw('SELECT')}`],
    ['', ''],
  ])('%j', (input, output) => {
    expect(highlightSql(input)).toBe(output);
  });

  it('has the 143 keywords with two-word entries before their single words', () => {
    expect(SQL_KEYWORDS).toHaveLength(143);
    expect(new Set(SQL_KEYWORDS).size).toBe(143);
    for (const pair of ['INSERT INTO', 'GROUP BY', 'ORDER BY']) {
      const [first, second] = pair.split(' ');
      const at = SQL_KEYWORDS.indexOf(pair);
      expect(at).toBeGreaterThanOrEqual(0);
      expect(at).toBeLessThan(SQL_KEYWORDS.indexOf(first));
      expect(at).toBeLessThan(SQL_KEYWORDS.indexOf(second));
    }
    expect(SQL_KEYWORDS.slice(0, 3)).toEqual(['SELECT', 'FROM', 'WHERE']);
    expect(SQL_KEYWORDS[142]).toBe('SCHEMA');
  });

  it('marks every keyword of the list when it stands alone', () => {
    for (const k of SQL_KEYWORDS) {
      const cls = k === 'NULL' ? 'tok-null' : 'tok-kw';
      expect(highlightSql(` ${k} `)).toBe(` <span class="${cls}">${k}</span> `);
    }
  });
});
